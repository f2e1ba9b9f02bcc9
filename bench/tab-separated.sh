#!/bin/sh
# The same glossary as a term file and as a tab-separated file (both code
# page 932, bench/make-tab-copy.py), side by side in one run: the companion's
# search (hyperfine, alternating, medians) and the window's whole search
# command (window_bench WindowSearch), for the usual texts in both modes.
# Usage: bench/tab-separated.sh [CP932-TERM-FILE]   (default: the EDICT glossary)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench-ui}
data=${GLOSSIK_BENCH_DATA:-$repo/build-bench/data}
shared=${GLOSSIK_SHARED:-$repo/../shared}
runs=${GLOSSIK_BENCH_RUNS:-15}
mkdir -p "$data"
# The window's benchmark needs the Qt parts: its own build folder.
cmake -S "$repo" -B "$build" -G Ninja -DGLOSSIK_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target window_bench glossik-search >/dev/null
plain=${1:-$data/edict.txt}
if [ ! -s "$plain" ]; then
    "$shared/data/make-edict-glossary.sh" "$plain"
fi
tab=$data/$(basename "$plain" .txt).tsv
[ -s "$tab" ] && [ "$tab" -nt "$plain" ] || "$repo/bench/make-tab-copy.py" "$plain" "$tab"
# Both read back into the page cache alike (see encodings.sh).
for f in "$plain" "$tab"; do
    dd if="$f" iflag=nocache count=0 status=none
    cat "$f" >/dev/null
done
bin=$build/cli/glossik-search
window=$build/bench/window_bench

printf '| text | mode | companion plain ms | companion tab ms | ratio |\n'
printf '| --- | --- | --- | --- | --- |\n'
# label and code page 932 bytes
set -- to 'to' xylophone 'xylophone' nihon "$(printf '\223\372\226\173')" qqzq 'qqzq'
while [ $# -ge 2 ]; do
    label=$1 text=$2
    shift 2
    for mode in "" --prefix; do
        json=$(mktemp)
        # The text goes through the environment: code page 932 is not UTF-8,
        # which hyperfine's command lines must be.
        T=$text hyperfine -i --warmup 3 --runs "$runs" --export-json "$json" \
            "$bin --count --raw $mode --file $plain \"\$T\"" \
            "$bin --count --raw $mode --file $tab \"\$T\"" >/dev/null 2>&1
        a=$(jq '.results[0].median * 1000' "$json")
        b=$(jq '.results[1].median * 1000' "$json")
        rm -f "$json"
        awk -v l="$label" -v m="${mode:-regular}" -v a="$a" -v b="$b" 'BEGIN {
            printf "| %s | %s | %.2f | %.2f | %.2fx |\n", l, m, a, b, b / a }'
    done
done

# Regular search for "to" and "guitar", prefix search for "to" and 日本.
printf '\n| window search | plain ms | tab ms | ratio |\n| --- | --- | --- | --- |\n'
for case in frequent about100 prefix_to prefix_nihon; do
    w() {
        QT_QPA_PLATFORM=offscreen GLOSSIK_BENCH_FILE=$1 "$window" \
            --benchmark_filter="^WindowSearch/$case/" --benchmark_repetitions="$runs" \
            --benchmark_format=json 2>/dev/null |
            jq '[.benchmarks[] | select(.aggregate_name == "median")][0].real_time'
    }
    a=$(w "$plain")
    b=$(w "$tab")
    awk -v l="$case" -v a="$a" -v b="$b" 'BEGIN { printf "| %s | %.2f | %.2f | %.2fx |\n", l, a, b, b / a }'
done
