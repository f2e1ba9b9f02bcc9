#!/bin/sh
# Peak memory of one CSV record of SIZE MiB (default 1024): the companion's
# count, a printed hit (which holds the line it prints), a line of commas
# alone (as many cells as bytes), the same line tab-separated, and the file
# through standard input, each under /usr/bin/time. A build's own glossik-search
# may be named to compare (GLOSSIK_SEARCH).
# Usage: bench/csv-long-line.sh [SIZE-MIB]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
bin=${GLOSSIK_SEARCH:-$repo/build/cli/glossik-search}
size=${1:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
csv=$work/line.csv
{ printf 'needle,'; head -c "$((size * 1024 * 1024))" /dev/zero | tr '\0' x; printf '\nneedle,short\n'; } >"$csv"
measure() {
    what=$1
    shift
    # The status is grep's (1: no hit); only the memory counts here.
    /usr/bin/time -f "%M" -o "$work/kb" "$@" >/dev/null || true
    echo "$what: $(($(tail -n 1 "$work/kb") / 1024)) MiB peak for a $size MiB line"
}
measure "count" "$bin" --count --file "$csv" needle
measure "count, a text in no record" "$bin" --count --file "$csv" absent
measure "the hit printed" sh -c '"$0" --file "$1" needle | tail -c 1' "$bin" "$csv"
commas=$work/commas.csv
{ head -c "$((size * 1024 * 1024))" /dev/zero | tr '\0' ,; printf '\nneedle,short\n'; } >"$commas"
measure "a line of commas alone" "$bin" --count --file "$commas" needle
tab=$work/line.tsv
{ printf 'needle\t'; head -c "$((size * 1024 * 1024))" /dev/zero | tr '\0' x; printf '\nneedle\tshort\n'; } >"$tab"
measure "the same line tab-separated" "$bin" --count --file "$tab" needle
measure "standard input" sh -c '"$0" --count --format csv --file - needle <"$1"' "$bin" "$csv"
