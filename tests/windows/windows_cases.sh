#!/bin/sh
# tests/windows/windows_cases.sh WINE WINDOWS-PROGRAM HOLD-FILE-PROGRAM
#
# What only the Windows build meets, under wine: a glossary path with
# Japanese characters, CRLF and LF files, a term file another process holds
# with no sharing, a scratch folder (TMP, TEMP) that does not exist, and
# standard output that is a console rather than a pipe.
set -u
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
wine=$1 exe=$(absolute "$2") hold=$(absolute "$3")
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
held_pid=
trap '[ -n "$held_pid" ] && kill "$held_pid" 2>/dev/null; rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8 WINEDEBUG=-all
failures=0
passes=0

check() { # name expected-status expected-stdout-file command...
    name=$1 want_status=$2 want=$3
    shift 3
    "$@" >"$dir/out" 2>"$dir/err"
    status=$?
    if [ "$status" = "$want_status" ] && cmp -s "$dir/out" "$want"; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $name: status $status (want $want_status)"
        cmp "$dir/out" "$want" | head -n 2
        head -n 3 "$dir/err"
    fi
}
expect() { # name condition-command...: a plain assertion
    name=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $name"
    fi
}

cd "$dir" || exit 2
cp "$src/examples/word.txt" word.txt
tr -d '\r' <word.txt >lf.txt
printf '\377\376' >utf16.txt
iconv -f UTF-8 -t UTF-16LE "$src/examples/word-utf8.txt" >>utf16.txt
"$wine" "$exe" --raw --file word.txt a >a.want
"$wine" "$exe" --raw --file utf16.txt a >utf16.want
"$wine" "$exe" --file word.txt 日本 >nihon.want
printf '' >empty
expect "the examples have hits" test -s a.want -a -s utf16.want -a -s nihon.want

# A glossary path with Japanese characters, as the folder and the file.
mkdir 用語集
cp word.txt 用語集/単語.txt
check "Japanese path" 0 a.want "$wine" "$exe" --raw --file 用語集/単語.txt a
check "Japanese path, backslashes" 0 a.want "$wine" "$exe" --raw --file '用語集\単語.txt' a
check "Japanese path, Japanese text" 0 nihon.want "$wine" "$exe" --file 用語集/単語.txt 日本

# CRLF and LF files hold the same entries; no CR reaches the output, and none
# is added before a LF (standard output is binary).
check "LF file" 0 a.want "$wine" "$exe" --raw --file lf.txt a
expect "no CR in the output" sh -c "! grep -q \"\$(printf '\\r')\" a.want"
printf 'ABC alpha\r\n' >one.txt
"$wine" "$exe" --raw --file one.txt ABC >one.out
expect "a CRLF file: the CR ends the entry, as on Linux" sh -c \
    "[ \"\$(od -An -tx1 one.out)\" = \"\$(printf 'ABC\\talpha\\n' | od -An -tx1)\" ]"

# A term file another process holds with no sharing: an error, not a search
# without hits.
cp word.txt held.txt
mkfifo holdin
"$wine" "$hold" held.txt ready <holdin >/dev/null 2>&1 &
held_pid=$!
exec 3>holdin
for _ in $(seq 100); do [ -e ready ] && break; sleep 0.1; done
expect "the holder holds the file" test -e ready
check "held term file" 2 empty "$wine" "$exe" --raw --file held.txt a
expect "held term file: the reason" grep -q "cannot open term file 'held.txt': Permission denied" "$dir/err"
exec 3>&-
wait "$held_pid"
held_pid=
check "the file again once let go" 0 a.want "$wine" "$exe" --raw --file held.txt a

# A scratch folder that does not exist: the UTF-16 file is converted as it
# is read instead. One that exists is left empty.
mkdir scratch
in_cmd() { # TMP-folder command...: runs under cmd with TMP and TEMP set
    folder=$1
    shift
    "$wine" cmd /c "set TMP=$folder&& set TEMP=$folder&& $*"
}
win_exe=$(winepath -w "$exe" 2>/dev/null)
win_scratch=$(winepath -w "$dir/scratch" 2>/dev/null)
check "no scratch folder" 0 utf16.want in_cmd 'Z:\nonexistent\folder' "$win_exe" --raw --file utf16.txt a
check "a scratch folder" 0 utf16.want in_cmd "$win_scratch" "$win_exe" --raw --file utf16.txt a
check "a scratch folder, a pipe" 0 a.want in_cmd "$win_scratch" "type word.txt | $win_exe" --raw --file - a
expect "scratch files vanish" sh -c '[ -z "$(ls scratch)" ]'

# Standard output a console (wine makes one on a terminal): the text goes
# through WriteConsoleW, tabs shown as spaces, still UTF-8 on this side.
if command -v script >/dev/null 2>&1; then
    script -qc "$wine $exe --file word.txt 日本" /dev/null >console.out 2>&1
    expect "console: the hit shown" grep -q '日本語入力' console.out
    expect "console: not the pipe's bytes" sh -c '! cmp -s console.out nihon.want'
fi

# TBX is read by the core here too, from a Japanese path; a
# glossik-tbx.dll planted where a module once was is never loaded (it is no
# library at all: loading it would fail the search).
printf '<?xml version="1.0"?><martif xml:lang="en"><text><body><termEntry><note>n</note><langSet xml:lang="en"><tig><term>file</term></tig></langSet><langSet xml:lang="ja"><tig><term>ファイル</term></tig></langSet></termEntry></body></text></martif>' >用語集/g.tbx
printf 'file\tファイル\tn\n' >tbx.want
check "TBX" 0 tbx.want "$wine" "$exe" --raw --file 用語集/g.tbx file
mkdir -p planted/bin planted/libexec/glossik
cp "$exe" planted/bin/
printf 'not a library\n' >planted/libexec/glossik/glossik-tbx.dll
check "TBX beside a planted module" 0 tbx.want "$wine" planted/bin/"$(basename "$exe")" --raw --file 用語集/g.tbx file
expect "TBX beside a planted module: no message" test ! -s "$dir/err"
# Hostile TBX ends with its reason, as on Linux: nested past the bound.
awk 'BEGIN { printf "<martif><text><body>"; for (i = 0; i < 60000; i++) printf "<x>" }' >deep.tbx
check "TBX nested deep" 2 /dev/null "$wine" "$exe" --raw --file deep.tbx file
expect "TBX nested deep: the reason" grep -q "elements nested more than 256 deep" "$dir/err"

echo "windows_cases: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
