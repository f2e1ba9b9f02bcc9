#!/bin/sh
# Installs what is missing, builds with warnings as errors, runs every test
# through CTest, runs the core and companion tests of the Windows build under
# wine (skipped where wine cannot run), fuzzes the term file loader and search for about a minute
# and the UTF-8 check and the TBX reader for a little less, then runs the core, settings and window tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
jobs=${GLOSSIK_JOBS:-2}

scripts/setup.sh

cmake -S . -B build -G Ninja -DGLOSSIK_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The core and the companion for Windows, cross-built and run under wine.
scripts/test-windows.sh build-windows build/cli/glossik-search

fuzz/build.sh build-fuzz "${GLOSSIK_FUZZ_SECONDS:-60}"
GLOSSIK_FUZZER=utf8_fuzzer fuzz/build.sh build-fuzz "${GLOSSIK_FUZZ_SECONDS:-30}"
GLOSSIK_FUZZER=tbx_fuzzer fuzz/build.sh build-fuzz "${GLOSSIK_FUZZ_SECONDS:-20}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLOSSIK_WERROR=ON -DGLOSSIK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target sanitized_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -L '^(core|settings|pictures|ui|reliability)$' -LE slow
