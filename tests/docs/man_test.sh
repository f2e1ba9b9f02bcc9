#!/bin/sh
# The companion's man page says what the program does: every option its
# usage line lists is in the SYNOPSIS, and the exit status the page gives
# for a text the code page cannot hold is the one the program returns.
# Usage: man_test.sh PATH/TO/glossik-search PATH/TO/glossik-search.1
set -u
bin=$1 page=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passes=0 failures=0
pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | sed 's/\\-/-/g')
for option in $("$bin" --help | sed -n '1s/^Usage: //p' | grep -o -- '--[a-z-]*'); do
    if printf '%s\n' "$synopsis" | grep -q -- "$option\b"; then pass; else fail "SYNOPSIS lacks $option"; fi
done

# The status under which the EXIT STATUS section mentions the words.
documented_status() {
    sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page" | tr '\n' ' ' |
        sed 's/\.TP/\n/g' | grep -- "$1" | sed -n 's/^ *\.B \([0-9]\).*/\1/p'
}

export LC_ALL=C.UTF-8
printf 'a?b x\r\nalpha beta\r\n' >"$dir/word.txt"
for text in 'aéb' '€' '😀'; do
    "$bin" --file "$dir/word.txt" "$text" >/dev/null 2>&1
    status=$?
    want=$(documented_status 'cannot hold')
    if [ "$status" = "$want" ]; then pass; else fail "'$text': exit $status, the page says '$want'"; fi
done

echo "man page: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
