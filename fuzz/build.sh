#!/bin/sh
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs them, each on a copy of its seed
# corpus, GLOSSIK_JOBS (default 2) at a time.
#   fuzz/build.sh [build folder, default build-fuzz] [seconds, default 60]
# GLOSSIK_FUZZER names what runs, one name or several, each NAME or
# NAME:SECONDS: term_fuzzer (the default: the term file loader and search),
# utf8_fuzzer (the UTF-8 check), tab_fuzzer and csv_fuzzer (the
# tab-separated and CSV readers, seeded from corpus-tab and corpus-csv; the
# others from corpus), tbx_fuzzer (the TBX reader, whole and in pieces),
# xlsx_fuzzer (the XLSX reader on whole archives, seeded from corpus-xlsx).
# Prints each one's executions, coverage and corpus size; exits non-zero
# when one found a crash, whose input is kept in <build folder>/artifacts.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${GLOSSIK_JOBS:-2}
fuzzers=${GLOSSIK_FUZZER:-term_fuzzer}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

# run NAME SECONDS: one fuzzer, its output and status in $work/NAME.*
run() {
    seeds=$here/corpus-${1%_fuzzer}
    [ -d "$seeds" ] || seeds=$here/corpus
    cp -R "$seeds" "$work/$1.corpus"
    status=0
    "$build/$1" -max_len=65536 -max_total_time="$2" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/" "$work/$1.corpus" >"$work/$1.log" 2>&1 || status=$?
    echo "$status" >"$work/$1.status"
}

# report NAME: what it did; says whether it found nothing.
report() {
    log=$work/$1.log
    echo "---- $1"
    grep -aE '^#[0-9]+.*(pulse|DONE)|ERROR|SUMMARY|Test unit written' "$log" || true
    grep -a '^stat::number_of_executed_units' "$log" | sed 's/^stat::number_of_executed_units: */executions: /' || true
    last=$(grep -aE '^#[0-9]+' "$log" | tail -n 1)
    echo "last: $last"
    echo "$last" | grep -Eo 'cov: [0-9]+|ft: [0-9]+|corp: [0-9]+/[0-9]+[a-zA-Z]*' || true
    echo "corpus files: $(ls "$work/$1.corpus" | wc -l)"
    status=$(cat "$work/$1.status")
    [ "$status" -eq 0 ] && return 0
    grep -aA40 -m1 'ERROR' "$log" >&2 || tail -n 40 "$log" >&2
    echo "$1 failed with status $status; inputs in $build/artifacts:" >&2
    ls "$build/artifacts" >&2
    return 1
}

# Up to $jobs at once, in the order given.
names=""
running=0
for entry in $fuzzers; do
    name=${entry%%:*}
    time=$seconds
    [ "$name" = "$entry" ] || time=${entry#*:}
    [ -x "$build/$name" ] || { echo "no fuzzer $name in $build" >&2; exit 2; }
    run "$name" "$time" &
    names="$names $name"
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=0
for name in $names; do
    report "$name" || failed=1
done
exit "$failed"
