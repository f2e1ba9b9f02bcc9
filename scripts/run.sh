#!/bin/sh
# Installs what is missing, builds glossik and searches the sample glossary.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"${GLOSSIK_JOBS:-2}" --target glossik-search
cd examples
echo "Searching examples/word.txt for \"ファイル\":"
../build/cli/glossik-search ファイル
