#!/bin/sh
# A long run of the term file fuzzer, 30 minutes unless told otherwise:
#   scripts/fuzz-long.sh [build folder, default build-fuzz] [seconds, default 1800]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/fuzz/build.sh" "${1:-$root/build-fuzz}" "${2:-1800}"
