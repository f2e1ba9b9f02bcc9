#!/bin/sh
# The companion's man page says what the program does: every option its
# usage line lists is in the SYNOPSIS, every option --help lists is in
# OPTIONS with the same short form and value, and no other; the README
# names each, and the bug address is --help's. The exit status the page
# gives for a text the code page cannot hold is the one the program returns.
# Usage: man_test.sh PATH/TO/glossik-search PATH/TO/glossik-search.1 PATH/TO/README.md
set -u
bin=$1 page=$2 readme=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passes=0 failures=0
pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | sed 's/\\-/-/g')
for option in $("$bin" --help | sed -n '1s/^Usage: //p' | grep -o -- '--[a-z-]*'); do
    if printf '%s\n' "$synopsis" | grep -q -- "$option\b"; then pass; else fail "SYNOPSIS lacks $option"; fi
done

# The options of --help, one a line as "-f --file=PATH", and those of the
# page's OPTIONS tags in the same form (its .BI arguments joined as troff
# joins them: blanks only inside quotes).
help_options() {
    "$bin" --help | sed -n 's/^  \(-[A-Za-z]\), \(--[a-z-]*\(=[^ ]*\)\?\).*/\1 \2/p'
}
page_options() {
    sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p;}' |
        sed 's/^\.[BIR]* //' |
        awk -F'"' '{ s = ""; for (i = 1; i <= NF; i++) { if (i % 2) gsub(/ /, "", $i); s = s $i } print s }' |
        sed 's/\\f[BIRP]//g; s/\\-/-/g' |
        sed -n 's/^\(-[A-Za-z]\)[ ,].*\(--[a-z-]*=[^ ]*\)$/\1 \2/p; s/^\(-[A-Za-z]\), \(--[a-z-]*\)$/\1 \2/p'
}
help_list=$(help_options)
page_list=$(page_options)
if [ -n "$help_list" ]; then pass; else fail "no option found in --help"; fi
for listed in $(printf '%s\n' "$help_list" | tr ' ' '#'); do
    option=$(printf '%s' "$listed" | tr '#' ' ')
    if printf '%s\n' "$page_list" | grep -qxF -- "$option"; then pass; else fail "OPTIONS lacks '$option' (it has: $(printf '%s' "$page_list" | tr '\n' ';'))"; fi
    pair=$(printf '%s' "$option" | sed 's/=.*//; s|^\(-.\) \(.*\)|`\1`/`\2|')
    if grep -qF -- "$pair" "$readme"; then pass; else fail "the README does not name $pair\`"; fi
done
for tagged in $(printf '%s\n' "$page_list" | tr ' ' '#'); do
    option=$(printf '%s' "$tagged" | tr '#' ' ')
    if printf '%s\n' "$help_list" | grep -qxF -- "$option"; then pass; else fail "--help lacks '$option'"; fi
done
# Every tag of an option (-- aside) is in that form.
tags=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p;}' | grep -- '\\-' | grep -vcx '\.B \\-\\-')
read_tags=$(printf '%s\n' "$page_list" | grep -c .)
if [ "$tags" -eq "$read_tags" ]; then pass; else fail "OPTIONS has $tags option tags, $read_tags of them in the form --help has"; fi
address=$("$bin" --help | sed -n 's/^Report bugs to: //p')
if [ -n "$address" ] && sed -n '/^\.SH REPORTING BUGS/,/^\.SH /p' "$page" | grep -qF -- "$address"; then pass; else fail "REPORTING BUGS lacks --help's address '$address'"; fi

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
