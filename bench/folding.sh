#!/bin/sh
# The folds' cost: the companion's search of EDICT as code page 932 and as
# UTF-8, each text with all five folds on (--fold all) against the same
# search without them, in one run (hyperfine, alternating), with the ratio.
# Usage: bench/folding.sh [CP932-TERM-FILE [UTF8-TERM-FILE]]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
shared=${GLOSSIK_SHARED:-$repo/../shared}
runs=${GLOSSIK_BENCH_RUNS:-20}
mkdir -p "$data"
cmake -S "$repo" -B "$build" -DGLOSSIK_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j2 --target glossik-search >/dev/null
cp932=${1:-$data/edict.txt}
[ -s "$cp932" ] || "$shared/data/make-edict-glossary.sh" "$cp932"
utf8=${2:-$data/$(basename "$cp932" .txt)-utf8.txt}
[ -s "$utf8" ] || iconv -f CP932 -t UTF-8 "$cp932" >"$utf8"
bin=$build/cli/glossik-search
json=$(mktemp)
trap 'rm -f "$json"' EXIT
printf '| file | text | mode | plain ms | --fold all ms | ratio |\n|---|---|---|---|---|---|\n'
for file in "$cp932" "$utf8"; do
    for text in コンピュータ ファイル tokyo 保存 ﾌｧｲﾙ; do
        for mode in regular prefix; do
            flag=
            [ "$mode" = prefix ] && flag=-p
            hyperfine -N -i -w 3 -r "$runs" --export-json "$json" \
                "$bin $flag -c -f $file $text" "$bin $flag -c -k all -f $file $text" >/dev/null 2>&1
            jq -r --arg f "$(basename "$file")" --arg t "$text" --arg m "$mode" \
                '[.results[].median * 1000] | "| \($f) | \($t) | \($m) | \(.[0] | floor) | \(.[1] | floor) | \((.[1] / .[0]) * 100 | floor / 100) |"' "$json"
        done
    done
done
