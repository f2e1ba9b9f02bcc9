#!/usr/bin/env bash
# Rebuilds the window's pictures and the application icon into resources/pictures.
# The generator is built on its own, so this works whatever state the main build is in.
# MAKE_PICTURES_BUILD_DIR chooses where it is built (default: a temporary folder).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAKE_PICTURES_BUILD_DIR:-}"
if [[ -z "$build" ]]; then
  build="$(mktemp -d)"
  trap 'rm -rf "$build"' EXIT
fi

cmake -S "$repo/tools/make-pictures" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target make-pictures -j "${JOBS:-2}"
QT_QPA_PLATFORM=offscreen "$build/make-pictures" "$repo/resources/pictures" "$repo/resources/glossik.svg"
echo "pictures written to $repo/resources/pictures"
