#!/bin/bash
# count-beyond-2g.sh: the hit count past 2^31, on 2^31 + 5 entries "a b"
# (8.6 GB) streamed through a pipe, so that no such file is ever written.
# Takes about two minutes on 2 cores; prints the count, which must be
# 2147483653, and exits 1 when it is not.
#
#   GLOSSIK_BENCH_BUILD  build folder (default: REPO/build-bench)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
generator=()
command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DGLOSSIK_CORE_ONLY=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target glossik-search >/dev/null

want=2147483653
start=$(date +%s)
got=$( (yes "a b" || true) | head -n "$want" | "$build/cli/glossik-search" --count --file - a)
echo "glossik-search --count: $got (want $want), $(($(date +%s) - start)) s"
[ "$got" = "$want" ]
