#!/bin/sh
# tests/windows/same_output.sh LINUX-PROGRAM WINE WINDOWS-PROGRAM [GLOSSARY...]
#
# The Windows build of glossik-search, run under wine, must write byte for
# byte what the Linux build writes, with the same exit status: with --raw
# (the texts ASCII, since wine hands other bytes of a command line on in
# its ANSI code page), for regular and prefix search and for counts, and
# without --raw for Japanese texts, both writing UTF-8 to a pipe. The
# glossaries: the examples, the same in UTF-16, with LF line ends, and any
# named on the command line (a large one, say).
set -u
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
linux=$(absolute "$1") wine=$2 exe=$(absolute "$3")
shift 3
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8 WINEDEBUG=-all
failures=0
runs=0

cp "$src/examples/word.txt" "$dir/cp932.txt"
cp "$src/examples/word-utf8.txt" "$dir/utf8.txt"
# A UTF-16 file with its mark, and the code page file with bare LFs.
printf '\377\376' >"$dir/utf16.txt"
iconv -f UTF-8 -t UTF-16LE "$src/examples/word-utf8.txt" >>"$dir/utf16.txt"
tr -d '\r' <"$src/examples/word.txt" >"$dir/lf.txt"
files="cp932.txt utf8.txt utf16.txt lf.txt"
for extra in "$@"; do
    cp "$(absolute "$extra")" "$dir/extra-$(basename "$extra")"
    files="$files extra-$(basename "$extra")"
done
cd "$dir" || exit 2

compare() { # what, then the companion's arguments
    what=$1
    shift
    "$linux" "$@" >linux.out 2>/dev/null
    linux_status=$?
    "$wine" "$exe" "$@" >windows.out 2>/dev/null
    windows_status=$?
    runs=$((runs + 1))
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s linux.out windows.out; then
        # Under a loaded machine wine has lost a program's output now and
        # then; the companion has no randomness, so a fault shows again.
        echo "note $what: $*: a second run under wine"
        "$wine" "$exe" "$@" >windows.out 2>/dev/null
        windows_status=$?
    fi
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s linux.out windows.out; then
        failures=$((failures + 1))
        echo "FAIL $what: $*: status $windows_status (Linux $linux_status)"
        cmp linux.out windows.out | head -n 3
    fi
}

# The help says the same but that the Windows build reads no workbook; the
# version the same but for the lines that say it has no analysers and reads
# no workbook.
"$linux" --help >linux.out
"$wine" "$exe" --help >windows.out 2>/dev/null
runs=$((runs + 1))
if ! grep -qx ' *(this Windows build reads no xlsx)' windows.out ||
    ! grep -vx ' *(this Windows build reads no xlsx)' windows.out | cmp -s linux.out -; then
    failures=$((failures + 1))
    echo "FAIL help: --help differs beyond the line on workbooks"
fi
"$linux" --version | grep -v '^base forms:' >linux.out
"$wine" "$exe" --version >windows.out 2>/dev/null
runs=$((runs + 1))
if ! grep -qx 'base forms: not in this build (no MeCab, no Snowball)' windows.out ||
    ! grep -qx 'XLSX workbooks are not read in this build.' windows.out ||
    ! grep -v -e '^base forms:' -e '^XLSX workbooks are not read' windows.out |
    cmp -s linux.out -; then
    failures=$((failures + 1))
    echo "FAIL version: --version differs beyond the lines on base forms and workbooks"
fi
compare "a mistake" --no-such-option a
compare "an empty text" --file cp932.txt ''

for file in $files; do
    for text in a the to tesuto alpha ABC zzzzqq _; do
        for mode in "" --prefix; do
            # shellcheck disable=SC2086
            compare "$file" --raw $mode --file "$file" "$text"
            # shellcheck disable=SC2086
            compare "$file" --raw $mode --count --file "$file" "$text"
        done
    done
    for text in 日本 テスト 語 日本語ですか; do
        compare "$file" --file "$file" "$text"
        compare "$file" --prefix --count --file "$file" "$text"
    done
done

# Standard input: a file, and a pipe.
for file in cp932.txt utf16.txt; do
    "$linux" --raw --file - a <"$file" >linux.out
    "$wine" "$exe" --raw --file - a <"$file" >windows.out
    cmp -s linux.out windows.out || {
        failures=$((failures + 1))
        echo "FAIL $file as standard input differs"
    }
    cat "$file" | "$linux" --raw --file - a >linux.out
    cat "$file" | "$wine" "$exe" --raw --file - a >windows.out
    cmp -s linux.out windows.out || {
        failures=$((failures + 1))
        echo "FAIL $file through a pipe differs"
    }
    runs=$((runs + 2))
done

echo "same_output: $runs comparisons, $failures failed"
[ "$failures" -eq 0 ]
