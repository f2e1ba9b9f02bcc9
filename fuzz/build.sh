#!/bin/sh
# Builds the term file fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it on a copy of the seed corpus.
#   fuzz/build.sh [build folder, default build-fuzz] [seconds, default 60]
# GLOSSIK_FUZZER=utf8_fuzzer runs the UTF-8 check's fuzzer instead, tbx_fuzzer
# the TBX reader's.
# Prints the executions, coverage and corpus size; exits non-zero when the
# fuzzer found a crash, whose input is kept in <build folder>/artifacts.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${GLOSSIK_JOBS:-2}
fuzzer=${GLOSSIK_FUZZER:-term_fuzzer}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$here/corpus" "$work/corpus"
mkdir -p "$build/artifacts"

# The fuzzer's status goes through a file: a pipe would hide it.
{
    "$build/$fuzzer" -max_len=65536 -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/" "$work/corpus" 2>&1
    echo $? >"$work/status"
} | tee "$work/log" | grep -aE '^#[0-9]+.*(pulse|DONE)|ERROR|SUMMARY|Test unit written' || true
status=$(cat "$work/status")

echo "----"
grep -a '^stat::number_of_executed_units' "$work/log" | sed 's/^stat::number_of_executed_units: */executions: /' || true
last=$(grep -aE '^#[0-9]+' "$work/log" | tail -n 1)
echo "last: $last"
echo "$last" | grep -Eo 'cov: [0-9]+|ft: [0-9]+|corp: [0-9]+/[0-9]+[a-zA-Z]*' || true
echo "corpus files: $(ls "$work/corpus" | wc -l)"
if [ "$status" -ne 0 ]; then
    grep -aA40 -m1 'ERROR' "$work/log" >&2 || tail -n 40 "$work/log" >&2
    echo "$fuzzer failed with status $status; inputs in $build/artifacts:" >&2
    ls "$build/artifacts" >&2
    exit "$status"
fi
