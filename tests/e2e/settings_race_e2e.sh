#!/usr/bin/env bash
# End to end: two real windows share one settings file. One is moved to
# 100,100; the other to 600,600 and switched to prefix mode. Then both are
# asked to close in the same instant, as a window manager asks, and the file
# must hold one window's complete set of values, never some of each. Twenty
# rounds, each bounded in time.
#
# Usage: settings_race_e2e.sh PATH/TO/glossik PATH/TO/close_request [ROUNDS]
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb cannot run here.
set -u

program=${1:-}
close_request=${2:-}
rounds=${3:-20}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ -z "$program" || ! -x "$program" || -z "$close_request" || ! -x "$close_request" ]]; then
  echo "usage: $0 PATH/TO/glossik PATH/TO/close_request [ROUNDS]" >&2
  exit 2
fi
program=$(realpath "$program")
close_request=$(realpath "$close_request")
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "race e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS

readonly kFrame=3
# The mode button Sb2: client (108, 2), 20 x 20.
readonly kModeX=108 kModeY=2 kModeSize=20
# Where the pointer rests when it must be over neither window.
readonly kAsideX=1250 kAsideY=1000

source "$here/lib.sh"

pids=()
# lib.sh's cleanup stops the program through this; here there are two.
stop_app() {
  local pid
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  pids=()
}

# The visible 用語検索 window of process $1.
window_of() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "用語検索" ]]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

place_is() {
  local X=-1 Y=-1
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  [[ "$X $Y" == "$2 $3" ]]
}

# A fingerprint of the mode button's face, pointer elsewhere.
mode_face() {
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  import -window root -crop "${kModeSize}x${kModeSize}+$((X + kFrame + kModeX))+$((Y + kFrame + kModeY))" \
    rgb:- 2>/dev/null | md5sum
}
face_differs() { [[ "$(mode_face "$1")" != "$2" ]]; }
# Whether the face is as it was at the last look ($face), which it updates.
same_face() {
  local now
  now=$(mode_face "$1")
  [[ $now == "$face" ]] && return 0
  face=$now
  return 1
}
normal_face=""

both_gone() {
  ! kill -0 "${pids[0]}" 2>/dev/null && ! kill -0 "${pids[1]}" 2>/dev/null
}

# The file's [SECTION1] as sorted KEY=VALUE lines joined by spaces.
section() {
  awk '/^\[/ { inside = ($0 == "[SECTION1]"); next } inside && NF { print }' "$ini" 2>/dev/null |
    sort | tr '\n' ' '
}

readonly kFirstSet="FILE=word.txt LEF=100 NOR=0 TOP=100 "
readonly kSecondSet="FILE=word.txt LEF=600 NOR=1 TOP=600 "
first_won=0
second_won=0

# One round: both windows from a settings file that is not there yet, so
# both start in normal mode.
race_round() {
  local round=$1 a b face status pid
  rm -f "$ini"
  pids=()
  for pid in 1 2; do
    (cd "$tmp/work" && exec "$program") >>"$tmp/app.log" 2>&1 &
    pids+=($!)
  done
  if ! a=$(poll 10 window_of "${pids[0]}") || ! b=$(poll 10 window_of "${pids[1]}"); then
    fail "round $round: the two windows did not both appear within 10 s"
    return 1
  fi
  xdotool windowmove "$a" 100 100 windowmove "$b" 600 600
  if ! poll 5 place_is "$a" 100 100 || ! poll 5 place_is "$b" 600 600; then
    fail "round $round: the windows did not move to 100,100 and 600,600"
    return 1
  fi

  xdotool mousemove "$kAsideX" "$kAsideY"
  # The button's face in normal mode, the same in every round: taken once,
  # when two looks in a row agree (the window has painted).
  if [[ -z $normal_face ]]; then
    face=$(mode_face "$b")
    if ! poll 5 same_face "$b"; then
      fail "round $round: the mode button's face does not settle"
      return 1
    fi
    normal_face=$face
  fi
  xdotool mousemove $((600 + kFrame + kModeX + kModeSize / 2)) $((600 + kFrame + kModeY + kModeSize / 2)) \
    sleep 0.1 click 1 sleep 0.1 mousemove "$kAsideX" "$kAsideY"
  if ! poll 5 face_differs "$b" "$normal_face"; then
    fail "round $round: the mode button did not change after its click"
    return 1
  fi

  # Let each window take in its last move and click before the close.
  sleep 0.1
  if ! "$close_request" "$a" "$b"; then
    fail "round $round: the close requests could not be sent"
    return 1
  fi
  if ! poll 10 both_gone; then
    fail "round $round: a window still runs 10 s after the close request"
    return 1
  fi
  for pid in "${pids[@]}"; do
    status=0
    wait "$pid" || status=$?
    if ((status != 0)); then
      fail "round $round: a window exited with status $status"
      return 1
    fi
  done
  pids=()

  local got
  got=$(section)
  case "$got" in
    "$kFirstSet") first_won=$((first_won + 1)) ;;
    "$kSecondSet") second_won=$((second_won + 1)) ;;
    *)
      fail "round $round: the settings file holds a mixture: $(tr '\n' '|' <"$ini" 2>&1)"
      return 1
      ;;
  esac
  # Neither the lock file nor a temporary file is left behind.
  local left
  left=$(find "$(dirname "$ini")" -mindepth 1 ! -name glossik.ini -printf '%f ')
  if [[ -n $left ]]; then
    fail "round $round: files left beside the settings: $left"
    return 1
  fi
  return 0
}

mkdir -p "$tmp/config" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
printf 'alpha beta\r\n' >"$tmp/work/word.txt"
ini="$tmp/config/mivo/glossik.ini"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb

if ! start_xvfb 1280x1024x24; then
  echo "race e2e: SKIP: Xvfb cannot run here:"
  tail -n 5 "$tmp/xvfb.log" 2>/dev/null | sed 's/^/    /'
  exit 77
fi
echo "race e2e: Xvfb on $DISPLAY, $rounds rounds"

whole=0
for ((round = 1; round <= rounds; round++)); do
  if race_round "$round"; then
    whole=$((whole + 1))
  else
    stop_app
  fi
done
if ((whole == rounds)); then
  pass "$rounds rounds of two windows closing at once leave one window's whole set" \
    "(the first's $first_won times, the second's $second_won times)"
fi
if ((failed > 0)) && [[ -s "$tmp/app.log" ]]; then
  echo "program output:"
  sed 's/^/    /' "$tmp/app.log" | tail -n 40
fi
echo "race e2e: $passed passed, $failed failed"
((failed == 0))
