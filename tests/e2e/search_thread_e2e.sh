#!/usr/bin/env bash
# The window's search on its thread, on a private Xvfb, as a user meets it:
# on a glossary of 2,000,000 hits the window grows and counts (検索中…) before
# the search ends, and ends with the whole count (the search is held half-way
# by the read gate, ReadGate.cpp, until the count has been drawn, so a fast
# machine cannot end it first); on a term file that never
# ends (a kernel file that reports as regular) Esc ends the search at once
# and the window goes on answering. With a tab-separated glossary beside
# the term file, both glossaries' hits are counted, and once the second is
# deleted the first's hits stay, with the message naming the missing one.
#
# Usage: search_thread_e2e.sh PATH/TO/glossik PATH/TO/libread_gate.so
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb cannot run here.
set -u

program=${1:-}
gate_library=${2:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ -z "$program" || ! -x "$program" || ! -f "$gate_library" ]]; then
  echo "usage: $0 PATH/TO/glossik PATH/TO/libread_gate.so" >&2
  exit 2
fi
program=$(realpath "$program")
gate_library=$(realpath "$gate_library")
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "search-thread-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS QT_QPA_PLATFORMTHEME

readonly kPrompt="検索文字列を入力して下さい。"
readonly kAll="2000000件検索されました。"

source "$here/lib.sh"
trace="$tmp/status.trace"
export GLOSSIK_STATUS_TRACE="$trace"

# Whether the status line has drawn a text matching the pattern.
drawn() {
  grep -q -- "$1" "$trace" 2>/dev/null
}
last_status() {
  tail -n 1 "$trace" 2>/dev/null | cut -d' ' -f2-
}
status_is() {
  [[ "$(last_status)" == "$1" ]]
}
window_height() {
  xdotool getwindowgeometry "$(app_window)" 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x//p'
}

# start_window [ENV=VALUE...]
start_window() {
  : >"$trace"
  (cd "$tmp/work" && exec env "$@" "$program" >"$tmp/app.log" 2>&1) &
  app_pid=$!
  poll 10 app_window >/dev/null && poll 10 status_is "$kPrompt"
}

search_for() {
  local id
  id=$(app_window) || return 1
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  xdotool type --delay 20 "$1"
  xdotool key Return
}

run_checks() {
  # A code page 932 entry first: the first bytes decide the encoding, so the
  # search starts at once (an ASCII file's text is checked to its end first,
  # which the gate would hold).
  awk 'BEGIN { printf "\223\372\226\173 nihon\r\n"
               for (i = 0; i < 2000000; i++) printf "old%d old_word_%d\r\n", i, i }' \
    >"$tmp/work/word.txt"
  # The search stops at the read that reaches past 4 MiB (about 190,000
  # hits in) until the gate is opened.
  local gate="$tmp/gate"
  mkfifo "$gate"
  if start_window LD_PRELOAD="$gate_library" GLOSSIK_GATE_FILE="$tmp/work/word.txt" \
    GLOSSIK_GATE_OFFSET=$((4 << 20)) GLOSSIK_GATE_FIFO="$gate"; then
    pass "the window opens"
  else
    fail "the window opens"
    return
  fi
  search_for old
  if poll 20 drawn "^[0-9]* 検索中… [1-9][0-9]*件$"; then
    pass "the status line counts the hits while the search runs"
  else
    fail "the status line counts the hits while the search runs (trace: $(tail -n 3 "$trace" | tr '\n' '|'))"
  fi
  # Opening the FIFO waits for the held read; closing it lets the search on.
  if timeout 20 sh -c ': >"$1"' sh "$gate"; then
    pass "the search was held half-way"
  else
    fail "the search never reached the gate"
  fi
  if poll 20 status_is "$kAll"; then pass "the whole count at the end"; else fail "the whole count at the end: $(last_status)"; fi
  # Counting came before the end.
  if awk -v all="$kAll" '/検索中…/ { counted = 1 } index($0, all) { exit !counted }' "$trace"; then
    pass "the count while running came before the end"
  else
    fail "the count while running came before the end"
  fi
  [[ "$(window_height)" == 280 ]] && pass "grown to 280" || fail "grown to 280: $(window_height)"
  stop_app

  rm -f "$tmp/work/word.txt"
  ln -s /proc/self/pagemap "$tmp/work/word.txt"
  if start_window; then pass "opens again"; else fail "opens again"; return; fi
  search_for x
  if poll 20 drawn "検索中… 0件"; then pass "a file without end is searched on"; else fail "a file without end is searched on"; fi
  local before after
  before=$(date +%s%N)
  xdotool key Escape
  if poll 20 status_is "$kPrompt"; then
    after=$(date +%s%N)
    pass "Esc ends the search ($(( (after - before) / 1000000 )) ms to the prompt drawn)"
  else
    fail "Esc ends the search: $(last_status)"
  fi
  sleep 0.5
  status_is "$kPrompt" && pass "nothing of it shows afterwards" || fail "nothing of it shows afterwards: $(last_status)"
  [[ "$(window_height)" == 110 ]] && pass "back to 110" || fail "back to 110: $(window_height)"
  stop_app

  rm -f "$tmp/work/word.txt"
  awk 'BEGIN { for (i = 0; i < 400000; i++) printf "old%d old_word_%d\r\n", i, i }' \
    >"$tmp/work/word.txt"
  mkdir -p "$tmp/team" "$tmp/config/mivo"
  printf 'old\t古い\tチームの訳\nolder\tより古い\n' >"$tmp/team/team.tsv"
  printf '[SECTION1]\nFILE=word.txt\nMORE=%s\n' "$tmp/team/team.tsv" >"$tmp/config/mivo/glossik.ini"
  if start_window; then pass "opens with two glossaries"; else fail "opens with two glossaries"; return; fi
  search_for old
  if poll 20 status_is "400002件検索されました。"; then
    pass "both glossaries' hits counted"
  else
    fail "both glossaries' hits counted: $(last_status)"
  fi
  rm -f "$tmp/team/team.tsv"
  xdotool key Return
  local missing="400000件検索されました。用語ファイル「$tmp/team/team.tsv」を開けませんでした。"
  if poll 20 status_is "$missing"; then
    pass "a glossary deleted between searches hides none of the other's hits"
  else
    fail "a glossary deleted between searches hides none of the other's hits: $(last_status)"
  fi
  stop_app
}

mkdir -p "$tmp/config" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb

if ! start_xvfb 1024x768x24; then
  echo "search-thread-e2e: SKIP: Xvfb cannot run here:"
  tail -n 5 "$tmp/xvfb.log" 2>/dev/null | sed 's/^/    /'
  exit 77
fi
run_checks
if ((failed > 0)) && [[ -s "$tmp/app.log" ]]; then
  echo "program output:"
  sed 's/^/    /' "$tmp/app.log"
fi
echo "search-thread-e2e: $passed passed, $failed failed"
((failed == 0))
