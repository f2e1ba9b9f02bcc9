#!/bin/sh
# TBX through the companion, read by its core: it links no Qt and loads
# nothing for a TBX file; hostile TBX files end in an error with a reason,
# not a hang, a crash or a leak; a large TBX file is searched in bounded
# memory, from a file or a pipe.
#
# Usage: tbx_cli_test.sh GLOSSIK-SEARCH
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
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

# TBX: hits with comments, the languages named, the
# fallback's shorter texts (each reads the file again), standard input,
# several files.
check tbx 0 "$(printf 'file\tファイル\tstored data')" "$bin" --file g.tbx file
check tbx-languages 0 "$(printf 'フォルダー\tfolder')" "$bin" --languages ja,en --file g.tbx --prefix フォ
check tbx-fallback 0 "$(printf 'folder\tフォルダー')" "$bin" --file g.tbx folderXYZ
check tbx-stdin 0 "$(printf 'file\tファイル\tstored data')" sh -c "\"$bin\" --format tbx --file - fil <g.tbx"
check tbx-stdin-fallback 0 "$(printf 'folder\tフォルダー')" sh -c "\"$bin\" --format tbx --file - folderXYZ <g.tbx"
check tbx-stdin-no-scratch 0 "$(printf 'folder\tフォルダー')" sh -c "TMPDIR=/nonexistent/glossik \"$bin\" --format tbx --file - folderXYZ <g.tbx"
check tbx-among-others 0 "$(printf 'file\tファイル2\nfile\tファイル\tstored data')" "$bin" --file w.txt --file g.tbx file
# A TBX-Basic file as its sample writes it: the file's language en-US, its sections
# en, a status in the DCT style; the status starts the comment.
cat >basic.tbx <<'TBX'
<?xml version="1.0" encoding="UTF-8"?>
<tbx type="TBX-Basic" style="dct" xml:lang="en-US" xmlns="urn:iso:std:iso:30042:ed-2" xmlns:basic="http://www.tbxinfo.net/ns/basic">
 <text><body><conceptEntry id="c1"><basic:definition>outputs on paper</basic:definition>
  <langSec xml:lang="en"><termSec><term>printer</term></termSec></langSec>
  <langSec xml:lang="ja"><termSec><term>印刷機</term><basic:administrativeStatus>forbidden</basic:administrativeStatus></termSec>
   <termSec><term>プリンター</term></termSec></langSec>
 </conceptEntry></body></text>
</tbx>
TBX
check tbx-basic-sample 0 "$(printf 'printer\t印刷機\t【使用禁止】outputs on paper\nprinter\tプリンター\toutputs on paper')" "$bin" --file basic.tbx printer
check tbx-basic-regional 0 "$(printf 'プリンター\tprinter\toutputs on paper')" "$bin" --languages ja-JP,en-US --file basic.tbx プリンター
# A file declared Shift_JIS is read through the conversion layer's table.
sed 's/encoding="UTF-8"/encoding="Shift_JIS"/' g.tbx | iconv -f UTF-8 -t CP932 >sjis.tbx
check tbx-shift-jis 0 "$(printf 'file\tファイル\tstored data')" "$bin" --file sjis.tbx file
check tbx-count 0 3 "$bin" --count --file g.tbx --file w.txt --file g.tbx file

# Nothing is loaded for a TBX file beyond what the program links, and it
# does not depend on where it lies: a copy alone reads TBX as well.
if LD_DEBUG=files "$bin" --file g.tbx file 2>&1 >/dev/null | grep -q 'dlopen\|libQt6\|glossik-tbx'; then
    fail "a library loaded at run time for TBX"
else
    pass
fi
mkdir -p alone/bin
cp "$bin" alone/bin/glossik-search
check alone 0 "$(printf 'file\tファイル2\nfile\tファイル\tstored data')" alone/bin/glossik-search --file w.txt --file g.tbx file
check alone-csv 0 "$(printf 'file\tファイル3')" sh -c "printf 'file,ファイル3\n' >g.csv; alone/bin/glossik-search --file g.csv file"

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
check_err billion-laughs-message "cannot read term file 'laughs.tbx': the file declares the entity 'l0'"
printf 'LEAKED\n' >secret.txt
printf '<!ENTITY fromdtd "LEAKED">' >evil.dtd
{
    printf '<?xml version="1.0"?>\n<!DOCTYPE martif SYSTEM "file://%s/evil.dtd">\n' "$dir"
    printf '<martif xml:lang="en"><text><body>'
    entry 'a&fromdtd;' kept
    printf '%s\n' "$tbx_tail"
} >dtd.tbx
check no-dtd-loaded 0 "$(printf 'a\tkept')" "$bin" --file dtd.tbx kept
check no-dtd-leak 1 "" "$bin" --file dtd.tbx LEAKED
{
    printf '<?xml version="1.0"?>\n<!DOCTYPE martif [\n'
    printf ' <!ENTITY ext SYSTEM "file://%s/secret.txt">\n]>\n' "$dir"
    printf '<martif xml:lang="en"><text><body>'
    entry 'a&ext;' kept
    printf '%s\n' "$tbx_tail"
} >ext.tbx
check no-external-entity 2 "" "$bin" --file ext.tbx kept
check_err no-external-entity-message "cannot read term file 'ext.tbx': the file declares the entity 'ext'; TBX uses none (line 3)"
if grep -q LEAKED "$dir/err"; then fail "external entity read"; else pass; fi
head -c "$(($(wc -c <g.tbx) - 40))" g.tbx >cut.tbx
check cut-file 2 "$(printf 'file\tファイル\tstored data')" "$bin" --file cut.tbx file
check_err cut-file-message "cannot read term file 'cut.tbx': "
mkfifo fifo.tbx
check fifo 2 "" timeout 10 "$bin" --format tbx --file fifo.tbx file
check_err fifo-message "cannot open term file 'fifo.tbx'"
check fifo-stdin 0 "$(printf 'file\tファイル\tstored data')" sh -c "cat g.tbx >fifo.tbx & \"$bin\" --format tbx --file - file <fifo.tbx"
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
# Peak memory means nothing under a sanitizer, which keeps freed memory
# aside: such a build cannot run under ulimit -v either.
if sh -c 'ulimit -v 300000 && "$1" --version' probe "$bin" >/dev/null 2>&1; then
    peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
    small=$(peak "$bin" --file small.tbx zzzzzzzz)
    big=$(peak "$bin" --file big.tbx zzzzzzzz)
    if [ -n "$small" ] && [ -n "$big" ] && [ "$big" -lt $((small + 16384)) ]; then
        pass
    else
        fail "peak memory: ${big:-?} KiB for $(wc -c <big.tbx) bytes of TBX, ${small:-?} KiB for a small file"
    fi
    # From a pipe too: read as it comes, its copy for the fallback kept in a
    # scratch file, not in memory.
    piped=$(peak "$bin" --format tbx --file - zzzzzzzz <big.tbx)
    if [ -n "$piped" ] && [ "$piped" -lt $((small + 16384)) ]; then
        pass
    else
        fail "peak memory: ${piped:-?} KiB for $(wc -c <big.tbx) bytes of TBX from a pipe"
    fi
else
    echo "skip peak memory: the build cannot run under ulimit -v (a sanitizer build?)"
fi
check big-hit 0 "$(printf 'term159999 word\t用語159999番\tdefinition 159999 of a made up term')" "$bin" --file big.tbx term159999
# Output lost in the middle of a TBX file: the failure is thrown inside the
# reader's callback, carried past the XML parser and reported.
if [ -w /dev/full ]; then
    check output-lost 2 "" sh -c "\"$bin\" --file big.tbx term >/dev/full"
    check_err output-lost-message "cannot write the results"
fi

# Each finding of a hostile test, as a file: elements nested 60,000 deep in
# a term (540 KB), an entity of 4,000 characters referred to 500,000 times,
# one concept of 10,000 × 10,000 terms, and a term of a gigabyte from a
# pipe. Each ends at once with its reason, the entries before it printed.
{
    printf '%s\n' "$tbx_head"
    entry file ファイル
    printf '<termEntry><langSet xml:lang="en"><tig><term>'
    awk 'BEGIN { for (i = 0; i < 60000; i++) printf "<hi>"; for (i = 0; i < 60000; i++) printf "</hi>" }'
    printf '</term></tig></langSet></termEntry>%s\n' "$tbx_tail"
} >deep.tbx
check deep 2 "$(printf 'file\tファイル')" "$bin" --file deep.tbx file
check_err deep-message "cannot read term file 'deep.tbx': elements nested more than 256 deep (line 3)"
awk 'BEGIN {
    printf "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [<!ENTITY big \""
    for (i = 0; i < 4000; i++) printf "a"
    printf "\">]>\n<martif><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>"
    for (i = 0; i < 500000; i++) printf "&big;"
    print "</term></tig></langSet></termEntry></body></text></martif>"
}' >amplified.tbx
check amplified 2 "" "$bin" --file amplified.tbx aaaa
check_err amplified-message "the file declares the entity 'big'; TBX uses none"
awk -v head="$tbx_head" -v tail="$tbx_tail" 'BEGIN {
    print head
    printf "<termEntry><langSet xml:lang=\"en\">"
    for (i = 0; i < 10000; i++) printf "<tig><term>e%d</term></tig>", i
    printf "</langSet><langSet xml:lang=\"ja\">"
    for (i = 0; i < 10000; i++) printf "<tig><term>j%d</term></tig>", i
    print "</langSet></termEntry>" tail
}' >square.tbx
check square 2 0 "$bin" --count --file square.tbx e1
check_err square-message "a concept pairing 10000 terms with 10000, more than 10,000 entries"
# A gigabyte through a pipe: the reader stops at the term's bound and the
# writer meets a closed pipe long before its end.
check huge-term 2 "" sh -c "{ printf '%s<termEntry><langSet xml:lang=\"en\"><tig><term>' '$tbx_head'; head -c 1073741824 /dev/zero | tr '\\0' a; } | \"$bin\" --format tbx --file - aaa; "
check_err huge-term-message "a term longer than 1 MiB"

echo "tbx: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
