#!/usr/bin/env bash
# Drives the real window on a private Xvfb the way a person would: type a
# search, drag the window by its banner, try to drag it by the grid and the
# status bar, reset, close from the context menu, then start again and check
# that it comes back where it was left.
#
# Usage: window_e2e.sh PATH/TO/glossik [PATH/TO/word.txt]
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb cannot run here.
set -u

program=${1:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
glossary=${2:-$here/../../examples/word.txt}
if [[ -z "$program" || ! -x "$program" ]]; then
  echo "usage: $0 PATH/TO/glossik [PATH/TO/word.txt]" >&2
  exit 2
fi
if [[ ! -r "$glossary" ]]; then
  echo "e2e: cannot read the sample glossary $glossary" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "e2e: SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
if ! command -v xdotool >/dev/null 2>&1; then
  echo "e2e: xdotool is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

# xdotool types and reads the window's title as UTF-8.
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS

readonly kFrame=3 kWidth=449 kCompact=280 kSmall=110
readonly kCentreLeft=286 kCentreTop=329
readonly kDragX=40 kDragY=30
readonly kWord="ファイル"
# Client points: on the banner where no control is, inside the grid, and on
# the status bar's text (its centre line is 13 px above the client's bottom).
readonly kBannerX=40 kBannerY=60 kGridX=200 kGridY=150 kStatusX=150

source "$here/lib.sh"

# Binds the text's characters to spare keys, so xdotool types them reliably.
bind_characters() {
  "$here/../../scripts/bind-keys.sh" "$1"
}

start_app() {
  (cd "$tmp/work" && exec "$program") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
}

find_window() {
  wid=""
  local found
  found=$(poll 10 app_window) || return 1
  wid=$found
}

# Prints "X Y WIDTH HEIGHT" of the main window.
geometry() {
  xdotool getwindowgeometry --shell "$wid" 2>/dev/null |
    awk -F= '{v[$1] = $2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

geometry_is() {
  [[ "$(geometry)" == "$1" ]]
}

# Waits until the window's geometry is $2, then reports check $1.
expect_geometry() {
  if poll "${3:-5}" geometry_is "$2"; then
    pass "$1 ($2)"
  else
    fail "$1: expected \"$2\", is \"$(geometry)\""
  fi
}

# A left press at client point ($1, $2), dragged by kDragX, kDragY in four
# steps, then released.
drag_from() {
  local x y left top i
  read -r left top _ _ <<<"$(geometry)"
  x=$((left + kFrame + $1))
  y=$((top + kFrame + $2))
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool mousedown 1
  for i in 1 2 3 4; do
    sleep 0.05
    xdotool mousemove $((x + kDragX * i / 4)) $((y + kDragY * i / 4))
  done
  sleep 0.05
  xdotool mouseup 1
}

# A drag that must leave the window where it is: watched for a bounded while,
# since there is no event that says "nothing happened".
expect_drag_keeps_place() {
  local before
  before=$(geometry)
  drag_from "$2" "$3"
  local ticks=15
  while ((ticks-- > 0)); do
    if ! geometry_is "$before"; then
      fail "$1: the window moved from \"$before\" to \"$(geometry)\""
      return
    fi
    sleep 0.1
  done
  pass "$1 (stays at \"$before\")"
}

# Prints the distinct colours of the screen column x from y to y + h - 1.
column_colours() {
  local shot="$tmp/column.png"
  import -window root -crop "1x$3+$1+$2" "$shot" 2>/dev/null || return 1
  if [[ -n "${E2E_SHOT_DIR:-}" ]]; then
    import -window root "$E2E_SHOT_DIR/grid-after-keys.png" 2>/dev/null
  fi
  convert "$shot" txt:- | awk 'NR > 1 {print $3}' | sort -u
}

# Clicks into the second column, moves with Down and End, drags across both
# columns and past the right edge: the column line must stay at client x 220
# (the grid's 2-pixel edge and the first 218-pixel column), never slide left.
expect_grid_holds_still() {
  local left top x y
  read -r left top _ _ <<<"$(geometry)"
  x=$((left + kFrame))
  y=$((top + kFrame))
  xdotool mousemove $((x + 300)) $((y + 90)) click 1
  sleep 0.2
  xdotool key Down End Down
  sleep 0.2
  xdotool mousemove $((x + 60)) $((y + 100)) mousedown 1
  local step
  for step in "250 140" "435 200" "470 230" "520 240"; do
    sleep 0.1
    xdotool mousemove $((x + ${step% *})) $((y + ${step#* }))
  done
  sleep 0.5
  xdotool mouseup 1
  xdotool mousemove $((x + 420)) $((y + 100)) click 1
  sleep 0.3
  local colours
  colours=$(column_colours $((x + 220)) $((y + 84)) 160)
  if [[ -n "$colours" && "$(wc -l <<<"$colours")" -eq 1 && "$colours" != "#FFFFFF" ]]; then
    pass "the grid's column line stays at x 220 after clicks, keys and a drag ($colours)"
  else
    fail "the grid's column line left x 220: that column shows $(tr '\n' ' ' <<<"$colours")"
  fi
}

menu_open() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [[ "$id" != "$wid" ]] && return 0
  done
  return 1
}

app_gone() {
  ! kill -0 "$app_pid" 2>/dev/null
}

# Right click on the banner, then the menu's close item by its access key.
close_from_menu() {
  local left top
  read -r left top _ _ <<<"$(geometry)"
  xdotool mousemove $((left + kFrame + kBannerX)) $((top + kFrame + kBannerY))
  sleep 0.1
  xdotool click 3
  if poll 5 menu_open; then
    pass "$1: a right click on the banner opens the context menu"
  else
    fail "$1: no context menu after a right click on the banner"
    return 1
  fi
  xdotool key q
  if poll 10 app_gone; then
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    if ((status == 0)); then
      pass "$1: q in the menu closes the program (exit status 0)"
    else
      fail "$1: the program exited with status $status after q in the menu"
    fi
  else
    fail "$1: the program is still running 10 s after q in the menu"
    return 1
  fi
}

stored_value() {
  awk -F= -v key="$1" '
    /^\[/ { in_section = ($0 == "[SECTION1]") }
    in_section && $1 == key { print $2 }' "$XDG_CONFIG_HOME/mivo/glossik.ini" 2>/dev/null
}

run_checks() {
  local left top
  start_app
  if find_window; then
    pass "the window \"用語検索\" appears"
  else
    fail "no visible window titled \"用語検索\" within 10 s"
    return
  fi
  expect_geometry "first start: centred and compact" "$kCentreLeft $kCentreTop $kWidth $kSmall" 10

  timeout 5 xdotool windowfocus --sync "$wid"
  xdotool type --delay 50 "$kWord"
  xdotool key Return
  expect_geometry "Enter after typing $kWord shows the hits" \
    "$kCentreLeft $kCentreTop $kWidth $kCompact"

  expect_grid_holds_still

  read -r left top _ _ <<<"$(geometry)"
  drag_from "$kBannerX" "$kBannerY"
  expect_geometry "a drag on the banner moves the window by +$kDragX,+$kDragY" \
    "$((left + kDragX)) $((top + kDragY)) $kWidth $kCompact"

  expect_drag_keeps_place "a drag on the grid does not move the window" "$kGridX" "$kGridY"
  local client_height=$((kCompact - 2 * kFrame))
  expect_drag_keeps_place "a drag on the status bar does not move the window" \
    "$kStatusX" "$((client_height - 13))"

  read -r left top _ _ <<<"$(geometry)"
  xdotool key Escape
  expect_geometry "Esc returns to the compact height" "$left $top $kWidth $kSmall"

  read -r left top _ _ <<<"$(geometry)"
  close_from_menu "first run" || return

  local stored_top stored_left
  stored_top=$(stored_value TOP)
  stored_left=$(stored_value LEF)
  if [[ "$stored_top" == "$top" && "$stored_left" == "$left" ]]; then
    pass "the settings hold the last position (TOP=$top, LEF=$left)"
  else
    fail "the settings hold TOP=\"$stored_top\", LEF=\"$stored_left\"; the window was at TOP=$top, LEF=$left"
  fi

  start_app
  if ! find_window; then
    fail "no visible window on the second start within 10 s"
    return
  fi
  expect_geometry "second start: where it was left" "$left $top $kWidth $kSmall" 10
  close_from_menu "second run"
}

mkdir -p "$tmp/config" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$glossary" "$tmp/work/word.txt"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb

if ! start_xvfb 1024x768x24; then
  echo "e2e: SKIP: Xvfb cannot run here:"
  tail -n 5 "$tmp/xvfb.log" 2>/dev/null | sed 's/^/    /'
  exit 77
fi
echo "e2e: Xvfb on $DISPLAY"
if ! bind_characters "$kWord"; then
  echo "e2e: note: could not add \"$kWord\" to the keymap; xdotool binds it key by key"
fi

run_checks
if ((failed > 0)) && [[ -s "$tmp/app.log" ]]; then
  echo "program output:"
  sed 's/^/    /' "$tmp/app.log"
fi
echo "e2e: $passed passed, $failed failed"
((failed == 0))
