#!/bin/bash
# The window's search of a large glossary against the companion's count of
# the same, in one run: time to the first rows drawn, to the whole count,
# the longest stall of the window's GUI thread, peak memory and memory
# after Esc (bench/window_probe), beside `glossik-search --count`.
#
#   bench/search-thread.sh BUILD [TEXT]     (BUILD configured with -DGLOSSIK_BENCH=ON)
#
# The glossary is EDICT in code page 932 four times over (made once into
# $GLOSSIK_BENCH_DATA, default BUILD/bench-data). Runs: GLOSSIK_BENCH_RUNS
# (default 5); the medians are printed, with the machine's load, since on a
# busy machine only the ratios mean much.
set -euo pipefail
build=${1:?usage: $0 BUILD [TEXT]}
text=${2:-e}
runs=${GLOSSIK_BENCH_RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
shared=${GLOSSIK_SHARED:-$here/../../shared}
data=${GLOSSIK_BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
big=$data/edict-x4.txt
if [[ ! -s $big ]]; then
  bash "$shared/data/make-edict-glossary.sh" "$data/edict.txt" >/dev/null 2>&1
  cat "$data/edict.txt" "$data/edict.txt" "$data/edict.txt" "$data/edict.txt" >"$big"
fi
ninja -C "$build" -j2 glossik-search window_probe >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

companion=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$build/cli/glossik-search" --count --file "$big" "$text" >/dev/null
  companion+=($(( ($(date +%s%N) - start) / 1000 )))
done
companion_ms=$(printf '%s\n' "${companion[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
# The companion handing on every hit's fields, as the window does.
printed=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$build/cli/glossik-search" --raw --file "$big" "$text" >/dev/null
  printed+=($(( ($(date +%s%N) - start) / 1000 )))
done
printed_ms=$(printf '%s\n' "${printed[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')

declare -A seen
keys=(first_rows_ms full_ms longest_stall_ms longest_busy_stall_ms rss_before_kib peak_kib rss_after_esc_kib search_thread_cpu_ms)
hits=0
for ((i = 0; i < runs; i++)); do
  line=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/window_probe" "$big" "$text" 2>/dev/null)
  for pair in $line; do
    key=${pair%%=*} value=${pair#*=}
    [[ $key == hits ]] && hits=$value
    seen[$key]+="$value "
  done
done
med() { printf '%s\n' ${seen[$1]} | median; }

printf 'glossary %s (%s MB), text "%s", %s runs, load %s, %s cores\n' "$big" \
  "$(( $(stat -c %s "$big") / 1000000 ))" "$text" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
printf '%-34s %s\n' "hits" "$hits" \
  "companion --count (ms)" "$companion_ms" \
  "companion --raw, every hit (ms)" "$printed_ms" \
  "window: first rows drawn (ms)" "$(med first_rows_ms)" \
  "window: whole search (ms)" "$(med full_ms)" \
  "window / companion --count" "$(awk -v w="$(med full_ms)" -v c="$companion_ms" 'BEGIN { printf "%.2f", w / c }')" \
  "  the search thread's processor (ms)" "$(med search_thread_cpu_ms)" \
  "window / companion --raw" "$(awk -v w="$(med full_ms)" -v c="$printed_ms" 'BEGIN { printf "%.2f", w / c }')" \
  "window: longest GUI stall (ms)" "$(med longest_stall_ms)" \
  "  less its wait for a processor (ms)" "$(med longest_busy_stall_ms)" \
  "window: before the search (MiB)" "$(( $(med rss_before_kib) / 1024 ))" \
  "window: peak (MiB)" "$(( $(med peak_kib) / 1024 ))" \
  "peak over before, bytes a hit" "$(awk -v p="$(med peak_kib)" -v b="$(med rss_before_kib)" -v h="$hits" 'BEGIN { printf "%.0f", (p - b) * 1024 / h }')" \
  "window: after Esc (MiB)" "$(( $(med rss_after_esc_kib) / 1024 ))"
