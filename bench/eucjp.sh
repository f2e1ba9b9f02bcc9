#!/bin/sh
# EUC-JP against code page 932 on Debian's own dictionaries (skkdic's
# SKK-JISYO.L, edict's edict and compdic; scripts/setup.sh installs them):
# the encoding each file and each slice of it is judged to be
# (detection_slices), and the companion's search of each original beside its
# iconv copy (hyperfine), which must find the same entries.
# Usage: bench/eucjp.sh
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
runs=${GLOSSIK_BENCH_RUNS:-10}
mkdir -p "$data"
cmake -S "$repo" -B "$build" -DGLOSSIK_BENCH=ON -DGLOSSIK_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j2 --target detection_slices glossik-search >/dev/null
bin=$build/cli/glossik-search
files=""
for original in /usr/share/skk/SKK-JISYO.L /usr/share/edict/edict /usr/share/edict/compdic; do
    [ -r "$original" ] || { echo "skip $original: not installed"; continue; }
    copy=$data/$(basename "$original").cp932
    # -c: EDICT holds JIS X 0212 characters, which code page 932 has not.
    [ -s "$copy" ] || iconv -c -f EUC-JP -t CP932 "$original" >"$copy" || true
    files="$files $original $copy"
done
# shellcheck disable=SC2086
"$build/bench/detection_slices" $files
for file in $files; do
    printf '%s\t漢字\t%s hits\n' "$file" "$("$bin" --count --file "$file" 漢字 || true)"
done
# shellcheck disable=SC2086
set -- $files
while [ $# -ge 2 ]; do
    hyperfine -N -w 2 -r "$runs" -i "$bin --count --file $1 漢字" "$bin --count --file $2 漢字"
    shift 2
done
