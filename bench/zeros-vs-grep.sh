#!/bin/bash
# zeros-vs-grep.sh: glossik-search --count against grep -c on a file of zero
# bytes, once written out and once sparse (one hole), and through a pipe:
# median wall time and peak memory, with the ratios to grep.
#
# Targets: at most 64 MB of peak memory everywhere; on the written-out file at
# most 1.5 times grep's time; on the sparse one under a second.
#
# Environment (all optional):
#   GLOSSIK_BENCH_BUILD  build folder                 (default: REPO/build-bench)
#   GLOSSIK_BENCH_DATA   the two files are made here  (default: BUILD/data)
#   GLOSSIK_ZEROS_MB     size of the files in MiB     (default: 1024)
#   GLOSSIK_BENCH_RUNS   timed runs per command       (default: 7)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${GLOSSIK_BENCH_BUILD:-$repo/build-bench}
data=${GLOSSIK_BENCH_DATA:-$build/data}
size_mb=${GLOSSIK_ZEROS_MB:-1024}
runs=${GLOSSIK_BENCH_RUNS:-7}

command -v /usr/bin/time >/dev/null || {
    echo "zeros-vs-grep: needs /usr/bin/time (scripts/setup.sh installs it)" >&2
    exit 2
}
generator=()
command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ] && generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DGLOSSIK_CORE_ONLY=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target glossik-search >/dev/null
search=$build/cli/glossik-search

mkdir -p "$data"
dense=$data/zeros-${size_mb}m-dense.bin
sparse=$data/zeros-${size_mb}m-sparse.bin
[ -s "$dense" ] || { head -c $((size_mb << 20)) /dev/zero >"$dense.part" && mv "$dense.part" "$dense"; }
rm -f "$sparse" && truncate -s $((size_mb << 20)) "$sparse"
if [ "$(stat -c %b "$dense")" -eq 0 ]; then
    echo "zeros-vs-grep: $dense was stored sparse; the written-out case needs real blocks" >&2
    exit 2
fi

# measure CMD...: prints "median-seconds peak-KiB" of runs of CMD, stdout dropped.
measure() {
    local times=() peak=0 i line
    for ((i = 0; i < runs; i++)); do
        line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)
        times+=("${line% *}")
        ((${line#* } > peak)) && peak=${line#* }
    done
    printf '%s\n' "${times[@]}" | sort -g | awk -v p="$peak" '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], p }'
}

row() { # label glossik-result grep-result
    awk -v l="$1" -v g="$2" -v r="$3" 'BEGIN {
        split(g, a, " "); split(r, b, " ")
        printf "| %-22s | %8.3f | %8.3f | %5.2f | %7.1f | %7.1f |\n", l, a[1], b[1], (b[1] > 0 ? a[1] / b[1] : 0), a[2] / 1024, b[2] / 1024
    }'
}

echo "## ${size_mb} MiB of zero bytes: glossik-search --count a against grep -c a"
echo
echo "| file                   | glossik s | grep s | ratio | glossik MB | grep MB |"
echo "|------------------------|----------:|-------:|------:|-----------:|--------:|"
cat "$dense" >/dev/null # both start from the page cache
row "written out" "$(measure "$search" --count --file "$dense" a)" "$(measure grep -c a "$dense")"
row "sparse (one hole)" "$(measure "$search" --count --file "$sparse" a)" "$(measure grep -c a "$sparse")"
row "written out, piped" "$(measure sh -c "cat '$dense' | '$search' --count --file - a")" \
    "$(measure sh -c "cat '$dense' | grep -c a")"
echo
echo "Peak memory is the maximum resident set size (/usr/bin/time); for the piped"
echo "row it is that of the shell, cat and the search together at most."
