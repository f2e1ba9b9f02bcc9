#!/bin/sh
# A TBX glossary of about 100 MB (440,000 concepts, made here) searched by
# one or two builds of the companion, run in turn: median seconds and peak
# memory (/usr/bin/time) for a rare text in both modes, a hit at the end, a
# count of many hits, and the file from standard input.
# Usage: bench/tbx.sh GLOSSIK-SEARCH [OTHER-GLOSSIK-SEARCH]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 GLOSSIK-SEARCH [OTHER-GLOSSIK-SEARCH]" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
data=${GLOSSIK_BENCH_DATA:-$repo/build-bench/data}
runs=${GLOSSIK_BENCH_RUNS:-5}
mkdir -p "$data"
tbx=$data/big.tbx
if [ ! -s "$tbx" ]; then
    awk 'BEGIN {
        print "<?xml version=\"1.0\" encoding=\"UTF-8\"?><martif xml:lang=\"en\"><text><body>"
        for (i = 0; i < 440000; i++)
            printf "<termEntry><descrip type=\"definition\">definition %d of a made up term</descrip><langSet xml:lang=\"en\"><tig><term>term%d word</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>用語%d番</term></tig></langSet></termEntry>\n", i, i, i
        print "</body></text></martif>"
    }' >"$tbx"
fi
cat "$tbx" >/dev/null
times=$(mktemp)
trap 'rm -f "$times"' EXIT
one() { # build case command...: appends "build case seconds KiB"
    b=$1 c=$2
    shift 2
    /usr/bin/time -f "%e %M" -o "$times.1" "$@" >/dev/null 2>&1 || true
    echo "$b $c $(tail -n 1 "$times.1")" >>"$times"
}
i=0
while [ $i -lt "$runs" ]; do
    n=0
    for bin in "$@"; do
        n=$((n + 1))
        one $n prefix-rare "$bin" --prefix --file "$tbx" zzzzzz
        one $n regular-rare "$bin" --file "$tbx" zzzzzz
        one $n hit-at-end "$bin" --file "$tbx" term439999
        one $n count-term "$bin" --count --file "$tbx" term
        one $n stdin-regular-rare sh -c 'exec "$0" --format tbx --file - zzzzzz <"$1"' "$bin" "$tbx"
    done
    i=$((i + 1))
done
rm -f "$times.1"
printf '| case |'
n=0
for bin in "$@"; do n=$((n + 1)); printf ' build %d s | build %d peak KiB |' $n $n; done
printf '\n'
for c in prefix-rare regular-rare hit-at-end count-term stdin-regular-rare; do
    printf '| %s |' "$c"
    n=0
    for bin in "$@"; do
        n=$((n + 1))
        for col in 3 4; do
            printf ' %s |' "$(awk -v b=$n -v c=$c -v k=$col '$1 == b && $2 == c { print $k }' "$times" |
                sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
        done
    done
    printf '\n'
done
