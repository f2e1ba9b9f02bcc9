#!/bin/sh
# The companion and its TBX module: the companion links no Qt and loads the
# module only for a TBX file; a missing or broken module fails that file
# alone; hostile TBX files end in an error, not a hang or a leak; a large
# TBX file is searched in bounded memory.
#
# Usage: tbx_module_test.sh GLOSSIK-SEARCH MODULE RELATIVE-FOLDER
# (the module's folder as the companion looks for it from its own)
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
module_built=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") module_folder=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
passes=0

pass() { passes=$((passes + 1)); }
fail() {
    failures=$((failures + 1))
    echo "FAIL $*"
}
check() { # name expected-status expected-stdout command...
    name=$1 want_status=$2 want_out=$3
    shift 3
    out=$("$@" 2>"$dir/err")
    status=$?
    if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ]; then
        pass
    else
        fail "$name: status $status (want $want_status), stdout:"
        printf '%s\n' "$out" | head -c 400
        echo "want:"
        printf '%s\n' "$want_out"
        head -c 400 "$dir/err"
    fi
}
check_err() { # name text: the last command's stderr is one line holding text
    if [ "$(wc -l <"$dir/err")" -eq 1 ] && grep -qF "$2" "$dir/err"; then
        pass
    else
        fail "$1: stderr (want one line with '$2'):"
        head -c 400 "$dir/err"
    fi
}

cd "$dir" || exit 2
tbx_head='<?xml version="1.0" encoding="UTF-8"?><martif xml:lang="en"><text><body>'
tbx_tail='</body></text></martif>'
entry() { # first second [definition]
    printf '<termEntry>'
    [ $# -gt 2 ] && printf '<descrip type="definition">%s</descrip>' "$3"
    printf '<langSet xml:lang="en"><tig><term>%s</term></tig></langSet>' "$1"
    printf '<langSet xml:lang="ja"><tig><term>%s</term></tig></langSet></termEntry>\n' "$2"
}
{
    printf '%s\n' "$tbx_head"
    entry file ファイル "stored data"
    entry folder フォルダー
    printf '%s\n' "$tbx_tail"
} >g.tbx
printf 'file ファイル2\n' >w.txt

# No Qt, and the static C++ runtime, in the companion itself.
needed=$(readelf -d "$bin" | grep NEEDED)
case $needed in
    *Qt6* | *libstdc++* | *libicu*) fail "companion links: $needed" ;;
    *) pass ;;
esac

# TBX through the module: hits with comments, the languages named, the
# fallback's shorter texts (each reads the file again), standard input,
# several files.
check tbx 0 "$(printf 'file\tファイル\tstored data')" "$bin" --file g.tbx file
check tbx-languages 0 "$(printf 'フォルダー\tfolder')" "$bin" --languages ja,en --file g.tbx --prefix フォ
check tbx-fallback 0 "$(printf 'folder\tフォルダー')" "$bin" --file g.tbx folderXYZ
check tbx-stdin 0 "$(printf 'file\tファイル\tstored data')" sh -c "\"$bin\" --format tbx --file - fil <g.tbx"
check tbx-stdin-fallback 0 "$(printf 'folder\tフォルダー')" sh -c "\"$bin\" --format tbx --file - folderXYZ <g.tbx"
check tbx-among-others 0 "$(printf 'file\tファイル2\nfile\tファイル\tstored data')" "$bin" --file w.txt --file g.tbx file
check tbx-count 0 3 "$bin" --count --file g.tbx --file w.txt --file g.tbx file

# Qt is loaded for a TBX file only.
if LD_DEBUG=files "$bin" --file g.tbx file 2>&1 >/dev/null | grep -q 'libQt6Core'; then pass; else fail "no Qt loaded for TBX"; fi
if LD_DEBUG=files "$bin" --file w.txt file 2>&1 >/dev/null | grep -q 'libQt6Core\|glossik-tbx'; then
    fail "Qt or the module loaded for a term file"
else
    pass
fi

# The program alone, without its module: a TBX file is an error that names
# the path tried; the other files are searched as ever.
if [ "$(cd "$(dirname "$bin")/$module_folder" && pwd)" = "$(cd "$(dirname "$module_built")" && pwd)" ]; then
    pass
else
    fail "the module is built in $(dirname "$module_built"), not $module_folder beside the companion"
fi
mkdir -p alone/bin
cp "$bin" alone/bin/glossik-search
alone=$dir/alone/bin/glossik-search
module=$(mkdir -p "alone/bin/$module_folder" && cd "alone/bin/$module_folder" && pwd)/$(basename "$module_built")
rmdir "alone/bin/$module_folder"
check missing-module 2 "$(printf 'file\tファイル2')" "$alone" --file w.txt --file g.tbx file
check_err missing-module-message "cannot read term file 'g.tbx': this build cannot read TBX: cannot load $module: "
check missing-module-first 2 "$(printf 'file\tファイル2')" "$alone" --file g.tbx --file w.txt file
check missing-module-plain 0 "$(printf 'file\tファイル2')" "$alone" --file w.txt file
check missing-module-csv 0 "$(printf 'file\tファイル3')" sh -c "printf 'file,ファイル3\n' >g.csv; \"$alone\" --file g.csv file"
# Not a library at all, and a library without the module's functions.
mkdir -p "$(dirname "$module")"
printf 'not a library\n' >"$module"
check broken-module 2 "$(printf 'file\tファイル2')" "$alone" --file w.txt --file g.tbx file
check_err broken-module-message "this build cannot read TBX: cannot load $module: "
other=$(ldd "$module_built" | awk '/libz\.so/ { print $3 }')
if [ -n "$other" ] && cp "$other" "$module"; then
    check foreign-module 2 "" "$alone" --file g.tbx file
    check_err foreign-module-message "glossik_tbx_interface"
fi
rm -f "$module"

# Hostile files: nested entities (a billion laughs) stop with an error and
# no hit; no DTD or external entity is loaded; a cut file keeps the hits
# before the cut; a FIFO named .tbx is refused, not waited on.
{
    printf '<?xml version="1.0"?>\n<!DOCTYPE martif [\n <!ENTITY l0 "ha">\n'
    i=1
    while [ $i -le 9 ]; do
        printf ' <!ENTITY l%d "' $i
        k=0
        while [ $k -lt 10 ]; do
            printf '&l%d;' $((i - 1))
            k=$((k + 1))
        done
        printf '">\n'
        i=$((i + 1))
    done
    printf ']>\n<martif xml:lang="en"><text><body>'
    entry '&l9;' laugh
    printf '%s\n' "$tbx_tail"
} >laughs.tbx
check billion-laughs 2 "" timeout 20 "$bin" --file laughs.tbx ha
check_err billion-laughs-message "cannot read term file 'laughs.tbx': "
printf 'LEAKED\n' >secret.txt
printf '<!ENTITY fromdtd "LEAKED">' >evil.dtd
{
    printf '<?xml version="1.0"?>\n<!DOCTYPE martif SYSTEM "file://%s/evil.dtd" [\n' "$dir"
    printf ' <!ENTITY ext SYSTEM "file://%s/secret.txt">\n]>\n' "$dir"
    printf '<martif xml:lang="en"><text><body>'
    entry 'a&ext;&fromdtd;' kept
    printf '%s\n' "$tbx_tail"
} >dtd.tbx
check no-external-entity 0 "$(printf 'a\tkept')" "$bin" --file dtd.tbx kept
check no-external-entity-leak 1 "" "$bin" --file dtd.tbx LEAKED
head -c "$(($(wc -c <g.tbx) - 40))" g.tbx >cut.tbx
check cut-file 2 "$(printf 'file\tファイル\tstored data')" "$bin" --file cut.tbx file
check_err cut-file-message "cannot read term file 'cut.tbx': "
mkfifo fifo.tbx
check fifo 2 "" timeout 10 "$bin" --format tbx --file fifo.tbx file
check_err fifo-message "cannot open term file 'fifo.tbx'"
check missing-tbx 2 "" "$bin" --file none.tbx file
check_err missing-tbx-message "cannot open term file 'none.tbx': No such file or directory"

# A TBX file of about 40 MB is searched in about the memory of a small one:
# a concept at a time, not the whole file. The fallback reads it three times.
awk -v head="$tbx_head" -v tail="$tbx_tail" 'BEGIN {
    print head
    for (i = 0; i < 160000; i++)
        printf "<termEntry><descrip type=\"definition\">definition %d of a made up term</descrip><langSet xml:lang=\"en\"><tig><term>term%d word</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>用語%d番</term></tig></langSet></termEntry>\n", i, i, i
    print tail
}' >big.tbx
{
    printf '%s\n' "$tbx_head"
    entry file ファイル
    printf '%s\n' "$tbx_tail"
} >small.tbx
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
small=$(peak "$bin" --file small.tbx zzzzzzzz)
big=$(peak "$bin" --file big.tbx zzzzzzzz)
if [ -n "$small" ] && [ -n "$big" ] && [ "$big" -lt $((small + 16384)) ]; then
    pass
else
    fail "peak memory: ${big:-?} KiB for $(wc -c <big.tbx) bytes of TBX, ${small:-?} KiB for a small file"
fi
check big-hit 0 "$(printf 'term159999 word\t用語159999番\tdefinition 159999 of a made up term')" "$bin" --file big.tbx term159999
# Output lost in the middle of a TBX file: the failure is thrown on the
# companion's side of the callback, carried past the module and reported.
if [ -w /dev/full ]; then
    check output-lost 2 "" sh -c "\"$bin\" --file big.tbx term >/dev/full"
    check_err output-lost-message "cannot write the results"
fi

echo "tbx module: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
