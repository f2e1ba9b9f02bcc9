#!/bin/sh
# Installs what is missing, builds with warnings as errors, runs every test
# through CTest, fuzzes the term file loader and search, the UTF-8 check and
# the tab-separated, CSV and TBX readers (for a minute or half a minute each
# by hand, a third of that where CI=true, and GLOSSIK_FUZZ_SECONDS sets every
# one), runs the core, settings and window tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and last the Windows
# build's tests under wine (skipped where mingw-w64 or wine cannot run).
# A Qt for Windows that is not cached yet is built alongside the stages
# before, which leave the processors idle much of their time (tests waiting
# on X servers and wine) or run for a set time whatever they get (the
# fuzzers), and the Windows stage waits for it; where CI=true only with
# GLOSSIK_WINDOWS_QT=build, since it takes a 2-core run past 20 minutes.
# GLOSSIK_JOBS (default 2) is how many builds, tests and fuzzers run at once.
set -eu
cd "$(dirname "$0")/.."
jobs=${GLOSSIK_JOBS:-2}
started=$(date +%s)
stage() { echo "test: $1 at $(($(date +%s) - started)) s"; }

scripts/setup.sh

qt_pid=
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 &&
    { command -v wine64 >/dev/null 2>&1 || command -v wine >/dev/null 2>&1; } &&
    ! scripts/build-qt-windows.sh --cached build-windows >/dev/null; then
    # Measured on 2 cores from a fresh clone: the whole run took 22.8
    # minutes with Qt built alongside (done after 14.4), past CI's 20.
    if [ "${CI:-}" = true ] && [ "${GLOSSIK_WINDOWS_QT:-}" != build ]; then
        stage "not building Qt for Windows: on CI's 2 cores it takes the run past its 20 minutes (GLOSSIK_WINDOWS_QT=build builds it, a cached build-windows/qt-* is used)"
    else
        stage "building Qt for Windows alongside (build-windows/qt-build.log)"
        mkdir -p build-windows
        # A process group of its own, so that a stage that fails ends it too.
        setsid scripts/build-qt-windows.sh build-windows >build-windows/qt-build.log 2>&1 &
        qt_pid=$!
        trap 'kill -- "-$qt_pid" 2>/dev/null || true' EXIT
    fi
fi

stage build
cmake -S . -B build -G Ninja -DGLOSSIK_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
stage ctest
ctest --test-dir build --output-on-failure -j"$jobs"

stage fuzzers
if [ "${CI:-}" = true ]; then long=20 short=10; else long=60 short=30; fi
long=${GLOSSIK_FUZZ_SECONDS:-$long}
short=${GLOSSIK_FUZZ_SECONDS:-$short}
GLOSSIK_FUZZER="term_fuzzer:$long utf8_fuzzer:$short tab_fuzzer:$short csv_fuzzer:$short tbx_fuzzer:$short" \
    fuzz/build.sh build-fuzz

stage sanitizers
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLOSSIK_WERROR=ON -DGLOSSIK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target sanitized_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -L '^(core|settings|pictures|ui|reliability)$' -LE slow

# The core, the companion and the window for Windows, cross-built and run
# under wine, once the Qt for Windows is there.
if [ -n "$qt_pid" ]; then
    stage "waiting for Qt for Windows"
    if ! wait "$qt_pid"; then
        tail -n 5 build-windows/qt-build.log >&2
        exit 1
    fi
fi
stage windows
scripts/test-windows.sh build-windows build/cli/glossik-search
stage done
