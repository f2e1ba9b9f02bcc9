#!/bin/bash
# compare-grep.sh: measures glossik's search against grep -F -c on the same
# files and prints the tables of bench/README.md:
#   1. glossik-search --count --raw as a process against grep, per text and file
#   2. one in-process load + search (search_bench) against the grep process
#   3. peak memory of glossik-search and of an in-process load, over a baseline
#   4. time per MB on synthetic files of growing size
#
# Environment (all optional):
#   GLOSSIK_BENCH_BUILD       build folder            (default: REPO/build-bench)
#   GLOSSIK_BENCH_DATA        term files are made here (default: BUILD/data)
#   GLOSSIK_SHARED            folder holding data/make-*.sh (default: REPO/../shared)
#   GLOSSIK_BENCH_BUILD_TYPE  CMake build type        (default: RelWithDebInfo, the project's)
#   GLOSSIK_BENCH_RUNS        timed runs per command  (default: 30)
#   GLOSSIK_BENCH_ROUNDS      the runs are split into this many alternating rounds (default: 5)
#   GLOSSIK_BENCH_LARGE=1     also the 1e7-entry synthetic file (about 550 MB)
#
# Fairness: both commands run through hyperfine's shell, whose own start-up
# hyperfine measures and subtracts, and both write into a pipe (--output=pipe):
# with its output on /dev/null grep would stop at the first match. The search
# text reaches both through the environment, because hyperfine's command lines
# must be UTF-8 and a code page 932 text is not. The two commands alternate:
# each round is one hyperfine call with both, and the order flips every round,
# so that a burst of load from elsewhere falls on both.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
shared=${GLOSSIK_SHARED:-$repo/../shared}
build_type=${GLOSSIK_BENCH_BUILD_TYPE:-RelWithDebInfo}
# Thirty runs: the programs are a few milliseconds apart, and with ten the
# median of a noisy round decided whether a ratio fell under 1.0.
runs=${GLOSSIK_BENCH_RUNS:-30}
rounds=${GLOSSIK_BENCH_ROUNDS:-5}
large=${GLOSSIK_BENCH_LARGE:-0}
per_round=$(((runs + rounds - 1) / rounds))
((per_round >= 2)) || per_round=2 # hyperfine's least number of runs

# --- tools ------------------------------------------------------------------

# shellcheck source=install-missing.sh
. "$repo/bench/install-missing.sh"
install_missing hyperfine time edict jq cmake g++ libbenchmark-dev

generator=()
command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DGLOSSIK_BENCH=ON -DGLOSSIK_CORE_ONLY=ON \
    -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build" -j2 --target glossik-search search_bench >/dev/null
search=$build/cli/glossik-search
bench=$build/bench/search_bench

# --- term files ---------------------------------------------------------------

mkdir -p "$data"
# make_file OUT COMMAND...: runs COMMAND... OUT.part once, so that an
# interrupted run never leaves a short file behind under the real name.
make_file() {
    local out=$1
    shift
    [ -s "$out" ] && return 0
    echo "compare-grep: making $out" >&2
    "$@" "$out.part"
    mv "$out.part" "$out"
}
edict=$data/edict.txt
make_file "$edict" sh "$shared/data/make-edict-glossary.sh"
synthetic() { sh "$shared/data/make-synthetic.sh" "$1" "$2"; }
sizes=(100000 1000000)
[ "$large" = 1 ] && sizes+=(10000000)
for n in "${sizes[@]}"; do
    make_file "$data/synthetic-$n.txt" synthetic "$n"
done
synth=$data/synthetic-1000000.txt
# A small glossary, where start-up weighs most: the sample repeated to about 4 MB.
small=$data/small.txt
make_small() {
    local i
    for ((i = 0; i < 430; i++)); do cat "$repo/examples/word.txt"; done >"$1"
}
make_file "$small" make_small

labels=(to xylophone 日本 qqzq)
texts=(to xylophone $'\x93\xfa\x96\x7b' qqzq)
bench_texts=(to xylophone '\x93\xfa\x96\x7b' qqzq) # search_bench's escaped form

# --- helpers --------------------------------------------------------------------

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
mb() { awk -v b="$(stat -L -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
per_mb() { awk -v s="$1" -v b="$(stat -L -c %s "$2")" 'BEGIN { printf "%.2f", s * 1000 / (b / 1e6) }'; }

# time_pair FILE TEXT [MODE]: median wall seconds of glossik-search and grep,
# set in g_med and r_med, and the least and greatest ratio of the two
# medians of one round in r_lo and r_hi. MODE is regular (the default),
# prefix, or version (start-up alone: both programs' --version).
time_pair() {
    export CMP_FILE=$1 CMP_TEXT=$2 CMP_SEARCH=$search
    # shellcheck disable=SC2016 # expanded by hyperfine's shell, not here
    local glossik_cmd='"$CMP_SEARCH" --count --raw --file "$CMP_FILE" "$CMP_TEXT"'
    # shellcheck disable=SC2016
    local grep_cmd='LC_ALL=C grep -F -c "$CMP_TEXT" "$CMP_FILE"'
    # shellcheck disable=SC2016
    case ${3:-regular} in
    prefix) glossik_cmd='"$CMP_SEARCH" --prefix --count --raw --file "$CMP_FILE" "$CMP_TEXT"' ;;
    version) glossik_cmd='"$CMP_SEARCH" --version' grep_cmd='grep --version' ;;
    esac
    : >"$tmp/glossik" && : >"$tmp/grep" && : >"$tmp/ratios"
    local r
    for ((r = 0; r < rounds; r++)); do
        local order=(-n glossik "$glossik_cmd" -n grep "$grep_cmd")
        ((r % 2)) && order=(-n grep "$grep_cmd" -n glossik "$glossik_cmd")
        # -i: both exit with 1 when nothing is found.
        if ! hyperfine --style none --warmup 1 -r "$per_round" -i --output=pipe \
            --export-json "$tmp/round.json" "${order[@]}" >/dev/null 2>"$tmp/err"; then
            cat "$tmp/err" >&2
            exit 1
        fi
        jq -r '.results[] | select(.command == "glossik") | .times[]' "$tmp/round.json" >>"$tmp/glossik"
        jq -r '.results[] | select(.command == "grep") | .times[]' "$tmp/round.json" >>"$tmp/grep"
        jq -r '(.results[] | select(.command == "glossik") | .median) /
               (.results[] | select(.command == "grep") | .median)' "$tmp/round.json" >>"$tmp/ratios"
    done
    g_med=$(median <"$tmp/glossik")
    r_med=$(median <"$tmp/grep")
    r_lo=$(sort -g "$tmp/ratios" | head -n 1)
    r_hi=$(sort -g "$tmp/ratios" | tail -n 1)
}
# The least and greatest ratio of one round's medians.
spread() { awk -v a="$r_lo" -v b="$r_hi" 'BEGIN { printf "%.2f / %.2f", a, b }'; }

# bench_ms FILE ESCAPED-TEXT CASE: median ms of one search_bench case in
# regular mode.
bench_ms() {
    local out
    out=$(GLOSSIK_BENCH_FILE=$1 GLOSSIK_BENCH_MODE=regular "$bench" \
        --benchmark_filter="^$3/" --benchmark_repetitions="$runs" \
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 \
        --benchmark_format=csv "$2" 2>"$tmp/err" |
        awk -F, '$1 ~ /_median"$/ { printf "%.1f\n", $3 }')
    if [ -z "$out" ]; then
        echo "compare-grep: search_bench $3 on $1 gave no time:" >&2
        cat "$tmp/err" >&2
        exit 1
    fi
    echo "$out"
}

declare -A grep_s

# --- 1. the command-line companion against grep -------------------------------------

echo "## glossik-search --count --raw against grep -F -c (median of $((per_round * rounds)) runs, ms)"
echo
echo "Prefix rows count entries a field of which starts with the text (grep still"
echo "counts lines holding it); the ratio's least / greatest are over the rounds' medians."
echo
echo "| file | text | mode | entries hit | grep lines | glossik-search | grep | ratio | least / greatest |"
echo "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |"
time_pair "$small" "" version
echo "| (start-up) | \`--version\` | | | | $(ms "$g_med") | $(ms "$r_med") | $(ratio "$g_med" "$r_med") | $(spread) |"
for f in "$edict" "$synth" "$small"; do
    for mode in regular prefix; do
        for i in "${!texts[@]}"; do
            [ "$mode" = prefix ] && [ "$i" != 0 ] && [ "$i" != 3 ] && continue
            flag=()
            [ "$mode" = prefix ] && flag=(--prefix)
            hits=$("$search" "${flag[@]}" --count --raw --file "$f" "${texts[i]}" || true)
            lines=$(LC_ALL=C grep -F -c "${texts[i]}" "$f" || true)
            time_pair "$f" "${texts[i]}" "$mode"
            [ "$mode" = regular ] && grep_s[$f/$i]=$r_med
            echo "| $(basename "$f") | ${labels[i]} | $mode | $hits | $lines | $(ms "$g_med") | $(ms "$r_med") | $(ratio "$g_med" "$r_med") | $(spread) |"
        done
    done
done
echo

# --- 2. one in-process load + search against the grep process -----------------------

echo "## In process (search_bench, median of $runs repetitions, ms) against the grep process"
echo
echo "| file | text | load + search | of which search | SearchTermFile | grep process | ratio load + search / grep |"
echo "| --- | --- | ---: | ---: | ---: | ---: | ---: |"
for f in "$edict" "$synth"; do
    for i in "${!texts[@]}"; do
        las=$(bench_ms "$f" "${bench_texts[i]}" LoadAndSearch)
        s=$(bench_ms "$f" "${bench_texts[i]}" Search)
        stf=$(bench_ms "$f" "${bench_texts[i]}" SearchTermFile)
        g=$(ms "${grep_s[$f/$i]}")
        echo "| $(basename "$f") | ${labels[i]} | $las | $s | $stf | $g | $(ratio "$las" "$g") |"
    done
done
echo

# --- 3. peak memory ---------------------------------------------------------------------

peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }

echo "## Peak memory (maximum resident set size, /usr/bin/time -v), text \"to\""
echo
echo "| file | size MB | what | peak KB | baseline KB | (peak - baseline) / size |"
echo "| --- | ---: | --- | ---: | ---: | ---: |"
base_search=$(peak_kb "$search" --version)
base_bench=$(GLOSSIK_BENCH_FILE=$edict peak_kb "$bench" --benchmark_filter='^none$' || true)
for f in "$edict" "$synth"; do
    size=$(stat -L -c %s "$f")
    p=$(peak_kb "$search" --count --raw --file "$f" to || true)
    echo "| $(basename "$f") | $(mb "$f") | glossik-search (streaming) | $p | $base_search | $(awk -v p="$p" -v b="$base_search" -v s="$size" 'BEGIN { printf "%.2f", (p - b) * 1024 / s }') |"
    # One iteration of the window's load + search.
    p=$(GLOSSIK_BENCH_FILE=$f GLOSSIK_BENCH_MODE=regular peak_kb "$bench" \
        --benchmark_filter='^LoadAndSearch/regular/to/' --benchmark_min_time=0 to || true)
    echo "| $(basename "$f") | $(mb "$f") | TermTable load + search | $p | $base_bench | $(awk -v p="$p" -v b="$base_bench" -v s="$size" 'BEGIN { printf "%.2f", (p - b) * 1024 / s }') |"
done
echo

# --- 4. linearity ------------------------------------------------------------------------

echo "## Cost per MB on synthetic files (ms/MB; medians)"
echo
echo "| entries | size MB | text | glossik-search ms | ms/MB | load + search ms | ms/MB | grep ms | ms/MB |"
echo "| ---: | ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: |"
for n in "${sizes[@]}"; do
    f=$data/synthetic-$n.txt
    for i in 0 3; do
        time_pair "$f" "${texts[i]}"
        las=$(bench_ms "$f" "${bench_texts[i]}" LoadAndSearch)
        las_s=$(awk -v m="$las" 'BEGIN { print m / 1000 }')
        echo "| $n | $(mb "$f") | ${labels[i]} | $(ms "$g_med") | $(per_mb "$g_med" "$f") | $las | $(per_mb "$las_s" "$f") | $(ms "$r_med") | $(per_mb "$r_med" "$f") |"
    done
done
