#!/usr/bin/env bash
# Looks at the real window on a private Xvfb under the desktops people use:
# the default look, a dark colour scheme (qt6ct's "darker", under the Fusion
# and the Windows style), an odd light palette whose highlight is nearly
# white, and the scales 1.25, 1.5, 2 and 3. In
# each it searches, takes a screenshot and measures it with shot_check: the
# typed text and every whole grid row must contrast with their background,
# and at scale 2 the banner's lettering must be drawn at that size, not
# blown up from the 96-dpi picture, and the frame's bevel must be 2 screen
# pixels a line; at in-between scales the banner's dark slot must not show
# beside the search box.
#
# Usage: look_e2e.sh PATH/TO/glossik PATH/TO/shot_check [PATH/TO/word.txt]
# The screenshots stay in a folder of each run's own under $GLOSSIK_SHOT_DIR
# when it is set ($GLOSSIK_SHOT_DIR/latest is the newest).
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb cannot run here.
set -u

program=${1:-}
shot_check=${2:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
glossary=${3:-$here/../../examples/word.txt}
if [[ -z "$program" || ! -x "$program" || -z "$shot_check" || ! -x "$shot_check" ]]; then
  echo "usage: $0 PATH/TO/glossik PATH/TO/shot_check [PATH/TO/word.txt]" >&2
  exit 2
fi
program=$(realpath "$program")
shot_check=$(realpath "$shot_check")
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "look-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

# The word has 11 hits in the sample glossary: more rows than the grid shows.
readonly kWord=file kFrame=3 kCompact=280
# Text needs a contrast of 4.5 to its background to read well; the selected
# row's, in the theme's highlight colours, 3 (Qt's own default has 3.6).
readonly kReadable=4.5 kReadableSelected=3

source "$here/lib.sh"
make_shot_folder run latest

height_is() {
  local h
  h=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null | sed -n 's/^HEIGHT=//p')
  [[ "$h" == "$1" ]]
}

# Starts the program with the given environment, searches for the word and
# saves the expanded window as $shots/$1.png, in screen pixels.
# Usage: shoot NAME SCALE [VAR=VALUE...]
shoot() {
  local name=$1 scale=$2
  shift 2
  stop_app
  rm -rf "$tmp/config/mivo"
  (cd "$tmp/work" && exec env "$@" "$program") >>"$tmp/app-$name.log" 2>&1 &
  app_pid=$!
  wid=$(poll 10 app_window) || {
    fail "$name: no window titled \"用語検索\" within 10 s"
    return 1
  }
  timeout 5 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
  xdotool type --delay 30 "$kWord"
  xdotool key Return
  # Device pixels: the window's 280 at the scale (xdotool reports those).
  local expanded
  expanded=$(awk -v h="$kCompact" -v s="$scale" 'BEGIN { printf "%d", h * s + 0.5 }')
  if ! poll 5 height_is "$expanded"; then
    fail "$name: the window did not grow to $expanded screen pixels after the search"
    return 1
  fi
  # Away from the window, so that no hover look or tooltip is in the picture.
  xdotool mousemove 2000 1500
  sleep 0.5
  import -window "$wid" "$shots/$name.png" 2>>"$tmp/import.log" || {
    fail "$name: cannot take a screenshot"
    return 1
  }
  return 0
}

# Region X Y W H in window pixels at scale 1, given at $1 in screen pixels.
at_scale() {
  awk -v s="$1" -v x="$2" -v y="$3" -v w="$4" -v h="$5" \
    'BEGIN { printf "%d %d %d %d", x * s + 0.5, y * s + 0.5, w * s, h * s }'
}

expect_contrast() {
  local name=$1 what=$2 scale=$3 needs=${8:-$kReadable} out
  # shellcheck disable=SC2046
  if out=$("$shot_check" contrast "$shots/$name.png" $(at_scale "$scale" "$4" "$5" "$6" "$7") \
    "$needs"); then
    pass "$name: $what reads (contrast $out)"
  else
    fail "$name: $what does not read: contrast ${out:-?}, needs $needs"
  fi
}

# The typed word in the search box, and the six whole rows of the grid (the
# first column, inside the cell, without its grid lines).
expect_readable() {
  local name=$1 scale=$2 row
  expect_contrast "$name" "the typed text in the search box" "$scale" \
    $((kFrame + 98)) $((kFrame + 26)) 200 23
  expect_contrast "$name" "the selected grid row 1" "$scale" \
    $((kFrame + 3)) $((kFrame + 83)) 214 22 "$kReadableSelected"
  for row in 1 2 3 4 5; do
    expect_contrast "$name" "grid row $((row + 1))" "$scale" \
      $((kFrame + 3)) $((kFrame + 83 + 25 * row)) 214 22
  done
}

grey_at() {
  local colour
  colour=$("$shot_check" pixel "$1" "$2" "$3") || return 1
  echo $((16#${colour:1:2}))
}

# The banner's dark slot (#2E2D2D) lies under the search box and must never
# show: at in-between scales the filtered picture once bled it as a dark line
# left of and above the box. The screen pixels just outside the box's left
# and top edges keep the banner's grey there (#6F to #7B), not darker.
expect_no_slot_beside_the_box() {
  local name=$1 scale=$2 x y left top grey darkest=255
  left=$(awk -v s="$scale" -v x=$((kFrame + 96)) 'BEGIN { v = x * s; printf "%d", (v == int(v) ? v : int(v) + 1) - 1 }')
  top=$(awk -v s="$scale" -v y=$((kFrame + 24)) 'BEGIN { v = y * s; printf "%d", (v == int(v) ? v : int(v) + 1) - 1 }')
  for y in 30 40 48; do
    grey=$(grey_at "$shots/$name.png" "$left" "$(awk -v s="$scale" -v y=$((kFrame + y)) 'BEGIN { printf "%d", y * s }')")
    ((grey < darkest)) && darkest=$grey
  done
  for x in 120 200 300; do
    grey=$(grey_at "$shots/$name.png" "$(awk -v s="$scale" -v x=$((kFrame + x)) 'BEGIN { printf "%d", x * s }')" "$top")
    ((grey < darkest)) && darkest=$grey
  done
  if ((darkest >= 0x68)); then
    pass "$name: no dark slot shows beside the search box (darkest grey $darkest)"
  else
    fail "$name: the banner's dark slot shows beside the search box (grey $darkest)"
  fi
}

run_checks() {
  local scale

  shoot default 1 && expect_readable default 1

  # qt6ct's dark scheme: light text on dark bases everywhere.
  write_qt6ct_config "$tmp/dark" /usr/share/qt6ct/colors/darker.conf
  if [[ -r /usr/share/qt6ct/colors/darker.conf ]] &&
    shoot dark 1 QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$tmp/dark"; then
    expect_readable dark 1
    # The theme is in force: the grid's scroll bar is dark, unlike the default one.
    local bar
    bar=$("$shot_check" pixel "$shots/dark.png" $((kFrame + 434)) $((kFrame + 160)))
    if [[ "$bar" != "$("$shot_check" pixel "$shots/default.png" $((kFrame + 434)) $((kFrame + 160)))" ]]; then
      pass "dark: the theme's colours reach the window (scroll bar $bar)"
    else
      fail "dark: the scroll bar looks as in the default theme; qt6ct did not take effect"
    fi
  else
    fail "dark: qt6ct's darker scheme is missing (scripts/setup.sh installs qt6ct)"
  fi

  # The same dark scheme under Qt's Windows style, which draws frames and
  # scroll bars from the palette in its own way.
  shoot dark-windows-style 1 QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$tmp/dark" \
    QT_STYLE_OVERRIDE=Windows && expect_readable dark-windows-style 1

  # A light scheme whose highlight is nearly white and whose texts are pale:
  # the selected row and the search box must still read.
  local odd="$tmp/odd-scheme.conf"
  local c="#fff0f0f0, #fff8f8f8, #ffffffff, #fffcfcfc, #ffe0e0e0, #ffe8e8e8, #ffc8c8c8"
  c="$c, #ffffffff, #ffd0d0d0, #fff4f4f4, #fff0f0f0, #ffa0a0a0, #fffafafa, #ffffffff"
  c="$c, #ff9090ff, #ffc060c0, #fff6f6f6, #ffffffff, #ffffffe0, #ffd0d0d0, #80c0c0c0"
  printf '[ColorScheme]\nactive_colors=%s\ndisabled_colors=%s\ninactive_colors=%s\n' \
    "$c" "$c" "$c" >"$odd"
  write_qt6ct_config "$tmp/odd" "$odd"
  shoot odd-light 1 QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$tmp/odd" &&
    expect_readable odd-light 1

  if shoot scale-2 2 QT_SCALE_FACTOR=2; then
    expect_readable scale-2 2
    local out what box
    # The lettering of "glossik", "String :" and "Search", in screen pixels.
    for box in "glossik:13 10 140 24" "String:31 66 114 30" "Search:732 66 106 30"; do
      what=${box%%:*}
      # shellcheck disable=SC2086
      if out=$("$shot_check" blocks "$shots/scale-2.png" ${box#*:} 0.2); then
        pass "scale-2: \"$what\" is drawn at the scale, not doubled ($out uneven)"
      else
        fail "scale-2: \"$what\" is a pixel-doubled copy of the 96-dpi picture (${out:-?} uneven)"
      fi
    done
    # The frame: each of its rings 2 screen pixels wide, like every line at this scale.
    local p0 p1 p2 p3
    p0=$("$shot_check" pixel "$shots/scale-2.png" 0 300)
    p1=$("$shot_check" pixel "$shots/scale-2.png" 1 300)
    p2=$("$shot_check" pixel "$shots/scale-2.png" 2 300)
    p3=$("$shot_check" pixel "$shots/scale-2.png" 3 300)
    if [[ "$p0" == "$p1" && "$p2" == "$p3" && "$p0" != "$p2" ]]; then
      pass "scale-2: the frame's outer bevel lines are 2 screen pixels wide ($p0, $p2)"
    else
      fail "scale-2: the frame's left edge is $p0 $p1 $p2 $p3, not two 2-pixel lines"
    fi
  fi

  for scale in 1.25 1.5 3; do
    shoot "scale-$scale" "$scale" QT_SCALE_FACTOR="$scale" || continue
    expect_readable "scale-$scale" "$scale"
    expect_no_slot_beside_the_box "scale-$scale" "$scale"
  done
  stop_app
}

mkdir -p "$tmp/config" "$tmp/work" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$glossary" "$tmp/work/word.txt"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb

# Big enough for the window at scale 3.
if ! start_xvfb 2400x1600x24; then
  echo "look-e2e: SKIP: Xvfb cannot run here:"
  tail -n 5 "$tmp/xvfb.log" 2>/dev/null | sed 's/^/    /'
  exit 77
fi
echo "look-e2e: Xvfb on $DISPLAY, screenshots in $shots"

run_checks
if ((failed > 0)); then
  for log in "$tmp"/app-*.log; do
    [[ -s "$log" ]] || continue
    echo "program output ($(basename "$log")):"
    sed 's/^/    /' "$log" | head -20
  done
fi
echo "look-e2e: $passed passed, $failed failed"
((failed == 0))
