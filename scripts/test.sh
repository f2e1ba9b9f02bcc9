#!/bin/sh
# Installs what is missing, builds with warnings as errors, runs every test
# through CTest, runs the core and companion tests of the Windows build under
# wine (skipped where wine cannot run), fuzzes the term file loader and
# search, the UTF-8 check and the tab-separated, CSV and TBX readers (for a minute
# or half a minute each by hand, a third of that where CI=true, and
# GLOSSIK_FUZZ_SECONDS sets every one), then runs the core, settings and
# window tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# GLOSSIK_JOBS (default 2) is how many builds, tests and fuzzers run at once.
set -eu
cd "$(dirname "$0")/.."
jobs=${GLOSSIK_JOBS:-2}

scripts/setup.sh

cmake -S . -B build -G Ninja -DGLOSSIK_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The core and the companion for Windows, cross-built and run under wine.
scripts/test-windows.sh build-windows build/cli/glossik-search

if [ "${CI:-}" = true ]; then long=20 short=10; else long=60 short=30; fi
long=${GLOSSIK_FUZZ_SECONDS:-$long}
short=${GLOSSIK_FUZZ_SECONDS:-$short}
GLOSSIK_FUZZER="term_fuzzer:$long utf8_fuzzer:$short tab_fuzzer:$short csv_fuzzer:$short tbx_fuzzer:$short" \
    fuzz/build.sh build-fuzz

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLOSSIK_WERROR=ON -DGLOSSIK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target sanitized_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -L '^(core|settings|pictures|ui|reliability)$' -LE slow
