#!/bin/sh
# The same glossary as code page 932 and as UTF-8 (iconv), side by side in one
# run: the companion's search (hyperfine, alternating, medians) and the
# window's load + search (search_bench LoadAndSearch), for the usual four
# texts; plus the encoding check against a code page 932 load.
# Usage: bench/encodings.sh [CP932-TERM-FILE]   (default: the EDICT glossary)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
shared=${GLOSSIK_SHARED:-$repo/../shared}
runs=${GLOSSIK_BENCH_RUNS:-10}
mkdir -p "$data"
cmake -S "$repo" -B "$build" -DGLOSSIK_BENCH=ON -DGLOSSIK_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j2 --target search_bench glossik-search >/dev/null
cp932=${1:-$data/edict.txt}
if [ ! -s "$cp932" ]; then
    "$shared/data/make-edict-glossary.sh" "$cp932"
fi
# Both files are compared as written the same way, in 4 MiB blocks: the page
# cache keeps a file written in small pieces in small pieces, and reading
# such a file costs up to three times as much here, whatever its encoding.
base=$data/$(basename "$cp932" .txt)
same=$base-cp932-blocks.txt
[ -s "$same" ] || dd if="$cp932" of="$same" bs=4M status=none
cp932=$same
utf8=$base-utf8-blocks.txt
[ -s "$utf8" ] || iconv -f CP932 -t UTF-8 "$cp932" | dd of="$utf8" bs=4M iflag=fullblock status=none
# Written alike is not enough once the files have aged in the cache (the
# UTF-8 copy read 1.3 to 1.5 times slower than its bytes): both are dropped
# from the page cache and read back in one go, so that both sit there as the
# kernel's read-ahead lays them out.
for f in "$cp932" "$utf8"; do
    dd if="$f" iflag=nocache count=0 status=none
    cat "$f" >/dev/null
done
bin=$build/cli/glossik-search
bench=$build/bench/search_bench

# label, code page 932 bytes, UTF-8 bytes
set -- to 'to' 'to' \
    xylophone 'xylophone' 'xylophone' \
    nihon "$(printf '\223\372\226\173')" "$(printf '\346\227\245\346\234\254')" \
    qqzq 'qqzq' 'qqzq'
# The companion also runs on the UTF-8 copy with --encoding utf-8: what the
# judging of the encoding while searching costs is the difference.
printf '| text | companion cp932 ms | companion utf-8 ms | ratio | utf-8 forced ms | judging / cp932 | window cp932 ms | window utf-8 ms | ratio |\n'
printf '| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n'
while [ $# -ge 3 ]; do
    label=$1 t932=$2 t8=$3
    shift 3
    json=$(mktemp)
    # The texts go through the environment: a code page 932 text is not
    # UTF-8, which hyperfine's command lines must be.
    T932=$t932 T8=$t8 hyperfine -i --warmup 2 --runs "$runs" --export-json "$json" \
        "$bin --count --raw --file $cp932 \"\$T932\"" "$bin --count --raw --file $utf8 \"\$T8\"" \
        "$bin --count --raw --encoding utf-8 --file $utf8 \"\$T8\"" >/dev/null
    c1=$(jq '.results[0].median * 1000' "$json")
    c2=$(jq '.results[1].median * 1000' "$json")
    c3=$(jq '.results[2].median * 1000' "$json")
    rm -f "$json"
    w1=$(GLOSSIK_BENCH_FILE=$cp932 GLOSSIK_BENCH_MODE=regular "$bench" "$t932" \
        --benchmark_filter='^LoadAndSearch' --benchmark_repetitions="$runs" \
        --benchmark_format=json 2>/dev/null |
        jq '[.benchmarks[] | select(.aggregate_name == "median")][0].real_time')
    w2=$(GLOSSIK_BENCH_FILE=$utf8 GLOSSIK_BENCH_MODE=regular "$bench" "$t8" \
        --benchmark_filter='^LoadAndSearch' --benchmark_repetitions="$runs" \
        --benchmark_format=json 2>/dev/null |
        jq '[.benchmarks[] | select(.aggregate_name == "median")][0].real_time')
    awk -v l="$label" -v c1="$c1" -v c2="$c2" -v c3="$c3" -v w1="$w1" -v w2="$w2" 'BEGIN {
        printf "| %s | %.2f | %.2f | %.2fx | %.2f | %.1f%% | %.2f | %.2f | %.2fx |\n",
            l, c1, c2, c2 / c1, c3, 100 * (c2 - c3) / c1, w1, w2, w2 / w1 }'
done
load=$(GLOSSIK_BENCH_FILE=$cp932 "$bench" x --benchmark_filter='^Load/' \
    --benchmark_repetitions="$runs" --benchmark_format=json 2>/dev/null |
    jq '[.benchmarks[] | select(.aggregate_name == "median")][0].real_time')
detect=$(GLOSSIK_BENCH_FILE=$utf8 "$bench" x --benchmark_filter='^Detect/' \
    --benchmark_repetitions="$runs" --benchmark_format=json 2>/dev/null |
    jq '[.benchmarks[] | select(.aggregate_name == "median")][0].real_time')
awk -v l="$load" -v d="$detect" 'BEGIN {
    printf "\nwhole-text encoding check of the UTF-8 copy in memory (a table read whole): %.2f ms; code page 932 load read whole: %.2f ms (%.1f%%)\n", d, l, 100 * d / l }'
