#!/bin/bash
# Terms in a text on EDICT's headwords (267,000): the index built, a second
# look-up of a 500-character sentence with the index kept, the index's memory
# beside the headwords' bytes (intext_bench), and the companion's --in-text on
# a 1 MB Japanese document against `LC_ALL=C grep -F -o -f HEADWORDS` and
# `rg -F -o -f HEADWORDS` on the same document (hyperfine, alternating,
# medians; every command writes into a pipe, as --output=pipe gives it).
# Usage: bench/in-text.sh [CP932-TERM-FILE]   (default: the EDICT glossary)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
shared=${GLOSSIK_SHARED:-$repo/../shared}
runs=${GLOSSIK_BENCH_RUNS:-10}

# shellcheck source=install-missing.sh
. "$repo/bench/install-missing.sh"
install_missing hyperfine jq ripgrep python3 libbenchmark-dev

mkdir -p "$data"
cmake -S "$repo" -B "$build" -DGLOSSIK_BENCH=ON -DGLOSSIK_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j2 --target intext_bench glossik-search >/dev/null
cp932=${1:-$data/edict.txt}
if [ ! -s "$cp932" ]; then
    "$shared/data/make-edict-glossary.sh" "$cp932"
fi
base=$data/$(basename "$cp932" .txt)
utf8=$base-utf8.txt
[ -s "$utf8" ] || iconv -f CP932 -t UTF-8 "$cp932" >"$utf8"
doc=$base-document-utf8.txt doc932=$base-document-cp932.txt heads=$base-headwords.txt
[ -s "$doc" ] || "$repo/bench/make-intext-document.py" "$utf8" 1000000 "$doc" "$doc932" "$heads"
bin=$build/cli/glossik-search

printf '| glossary | read ms | build ms | sentence µs | document ms | index bytes | headword bytes | ratio | as UTF-8: build ms | index bytes | UTF-8 headword bytes | ratio |\n'
printf '| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n'
for pair in "$cp932:$doc932" "$utf8:$doc"; do
    json=$(mktemp)
    GLOSSIK_BENCH_FILE=${pair%%:*} GLOSSIK_BENCH_DOCUMENT=${pair##*:} "$build/bench/intext_bench" \
        --benchmark_repetitions="$runs" --benchmark_format=json 2>/dev/null >"$json"
    median() { jq "[.benchmarks[] | select(.aggregate_name == \"median\" and .run_name == \"$1\")][0].$2" "$json"; }
    awk -v g="$(basename "${pair%%:*}")" -v b="$(median Build/real_time real_time)" \
        -v r="$(median Read/real_time real_time)" \
        -v s="$(median Sentence/real_time real_time)" -v d="$(median Document/real_time real_time)" \
        -v i="$(median Build/real_time index_bytes)" -v h="$(median Build/real_time source_bytes)" \
        -v ub="$(median BuildAsUtf8/real_time real_time)" -v ui="$(median BuildAsUtf8/real_time index_bytes)" \
        -v uh="$(median BuildAsUtf8/real_time source_bytes)" \
        'BEGIN { printf "| %s | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f | %.2fx | %.1f | %.0f | %.0f | %.2fx |\n", g, r, b, s, d, i, h, i / h, ub, ui, uh, ui / uh }'
    rm -f "$json"
done

json=$(mktemp)
# Through hyperfine's shell (its start-up measured and taken off), so that
# the document reaches the companion on standard input: 1 MB is more than
# one argument may hold.
# The companion with its cache warm (the default), and without one (a
# relative XDG_CACHE_HOME and HOME name no folder); a glossary written in
# the last two seconds is never cached.
sleep 3
sentence=$base-sentence.txt
{ head -c 1500 "$doc" | iconv -f UTF-8 -t UTF-8 -c || true; } >"$sentence"
nocache="env XDG_CACHE_HOME=relative HOME=relative"
hyperfine --warmup 2 --runs "$runs" --output=pipe --export-json "$json" \
    "$nocache $bin --in-text --file $cp932 - <$sentence" \
    "$bin --in-text --file $cp932 - <$sentence" \
    "$nocache $bin --in-text --file $utf8 - <$sentence" \
    "$bin --in-text --file $utf8 - <$sentence" >/dev/null
printf '\n| a sentence, the whole command | median ms |\n| --- | --- |\n'
jq -r '.results[] | "| `\(.command | sub("/[^ ]*/"; ""; "g"))` | \(.median * 1000 | . * 10 | round / 10) |"' "$json"
hyperfine --warmup 2 --runs "$runs" --output=pipe --export-json "$json" \
    "$nocache $bin --in-text --file $cp932 - <$doc" \
    "$bin --in-text --file $cp932 - <$doc" \
    "$nocache $bin --in-text --file $utf8 - <$doc" \
    "$bin --in-text --file $utf8 - <$doc" \
    "LC_ALL=C grep -F -o -f $heads $doc" \
    "rg -F -o -f $heads $doc" >/dev/null
printf '\n| 1 MB document | median ms |\n| --- | --- |\n'
jq -r '.results[] | "| `\(.command | sub("/[^ ]*/"; ""; "g"))` | \(.median * 1000 | . * 10 | round / 10) |"' "$json"
rm -f "$json"
