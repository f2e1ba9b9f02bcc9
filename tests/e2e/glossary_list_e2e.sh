#!/usr/bin/env bash
# The glossary list and always on top on a private Xvfb with a window
# manager (openbox, when installed), as a person uses them: Ctrl+L opens the
# list of the glossaries in use, one of them missing; Space turns the client's
# TBX off and the next search leaves it out; 常に手前に表示 from the context
# menu keeps the window above the others where it stood, and so it opens the
# next time. Screenshots of the list at scale 1, at QT_SCALE_FACTOR=2 and
# under qt6ct's dark scheme go to $GLOSSIK_SHOT_DIR (or a scratch folder).
#
# Usage: glossary_list_e2e.sh PATH/TO/glossik
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage,
# 77 skipped because Xvfb cannot run here.
set -u

program=${1:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ -z "$program" || ! -x "$program" ]]; then
  echo "usage: $0 PATH/TO/glossik" >&2
  exit 2
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
for tool in Xvfb xdotool xprop import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "glossary-list-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

source "$here/lib.sh"
make_shot_folder list list-latest
wm_pid=""

work=$tmp/work
g=$tmp/glossaries/a-folder-with-a-rather-long-name/for-the-client-project-2027
mkdir -p "$work" "$g" "$tmp/config/mivo" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$here/../../examples/word.txt" "$work/word.txt"
printf '# tab-separated\nfile\tファイル（チーム）\tチームの訳\nfolder\tフォルダー\n' >"$g/team.tsv"
printf '<?xml version="1.0"?><martif xml:lang="en"><text><body><termEntry>%s%s</termEntry></body></text></martif>' \
  '<langSet xml:lang="en"><tig><term>file</term></tig></langSet>' \
  '<langSet xml:lang="ja"><tig><term>書類</term></tig></langSet>' >"$g/client.tbx"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_DATA_HOME="$tmp/data" \
  XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb
ini=$tmp/config/mivo/glossik.ini

write_settings() {
  printf '[SECTION1]\nFILE=word.txt\nDIR=%s\nMORE="%s\\n%s\\n%s"\nTOP=100\nLEF=120\n' \
    "$work" "$g/team.tsv" "$g/client.tbx" "$g/gone-since-last-week.csv" >"$ini"
}

start_app() {
  stop_app
  (cd "$work" && exec env "$@" "$program") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  wid=$(poll 10 app_window)
}

list_window() {
  xdotool search --onlyvisible --name '^使用する用語ファイル$' 2>/dev/null | head -n 1
}
list_open() { [[ -n "$(list_window)" ]]; }
list_closed() { [[ -z "$(list_window)" ]]; }

# Closes the window as a person does, from its menu, so that it writes its
# settings.
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
close_app() {
  local id
  id=$(app_window) || return 1
  timeout 5 xdotool windowfocus --sync "$id" >/dev/null 2>&1
  xdotool key shift+F10
  sleep 0.5
  xdotool key q
  if poll 10 app_gone; then
    wait "$app_pid" 2>/dev/null
    app_pid=""
  else
    fail "the window did not close from its menu"
    stop_app
  fi
}

# The flag's change makes a new X window: the window is looked for afresh.
above() {
  local id
  id=$(app_window) || return 1
  xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
}
not_above() { ! above; }

position() {
  xdotool getwindowgeometry --shell "$wid" 2>/dev/null |
    awk -F= '{v[$1] = $2} END {print v["X"], v["Y"]}'
}

# Opens the list with Ctrl+L, waits for its facts and takes its picture.
shoot_list() {
  local name=$1
  timeout 5 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
  xdotool key ctrl+l
  if ! poll 10 list_open; then
    fail "$name: Ctrl+L opened no list"
    return 1
  fi
  pass "$name: Ctrl+L opens the list of the glossaries in use"
  local list
  list=$(list_window)
  # The last row selected: the missing one, named whole below the list.
  timeout 5 xdotool windowfocus --sync "$list" >/dev/null 2>&1
  xdotool key ctrl+End
  xdotool mousemove 2000 1500
  sleep 1
  import -window "$list" "$shots/$name.png" 2>>"$tmp/import.log" &&
    pass "$name: screenshot $shots/$name.png" || fail "$name: cannot take a screenshot"
  xdotool key Escape
  poll 5 list_closed || fail "$name: Esc did not close the list"
}

if ! start_xvfb 2400x1600x24; then
  echo "glossary-list-e2e: SKIP: Xvfb cannot run here"
  exit 77
fi
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null; cleanup' EXIT
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  poll 10 wm_up && pass "openbox manages the screen" || fail "openbox did not start"
else
  echo "glossary-list-e2e: no openbox: without a window manager"
fi
echo "glossary-list-e2e: Xvfb on $DISPLAY, screenshots in $shots"

write_settings
start_app || fail "no window titled 用語検索"
shoot_list list-scale-1
# The missing glossary named after the others' hits, its tooltip resting.
timeout 5 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
xdotool type --delay 30 file
xdotool key Return
sleep 1
read -r left top <<<"$(position)"
xdotool mousemove $((left + 100)) $((top + 262))
sleep 2
import -window root -crop 1400x500+0+0 "$shots/status-missing.png" 2>>"$tmp/import.log"
xdotool key Escape

# The client's TBX off, by keys: Down twice from the first row, Space, Enter.
xdotool key ctrl+l
poll 10 list_open
timeout 5 xdotool windowfocus --sync "$(list_window)" >/dev/null 2>&1
xdotool key Home Down Down space Return
poll 5 list_closed
close_app
if grep -q '^LIST=' "$ini" && grep -q "0\\\\t$g/client.tbx" "$ini"; then
  pass "the TBX turned off is kept in LIST"
else
  fail "LIST does not hold the TBX turned off: $(grep '^LIST' "$ini")"
fi
if grep -q "^MORE=.*team.tsv" "$ini" && ! grep -q "^MORE=.*client.tbx" "$ini"; then
  pass "MORE names only the glossaries on, for older windows"
else
  fail "MORE still names the TBX: $(grep '^MORE' "$ini")"
fi

# Always on top from the context menu, the window where it stood.
start_app
before=$(position)
poll 3 not_above && pass "not on top by default" || fail "on top without being asked"
timeout 5 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
xdotool key shift+F10
sleep 0.5
xdotool key t
if poll 5 above; then
  pass "常に手前に表示 puts the window above the others (_NET_WM_STATE_ABOVE)"
else
  fail "常に手前に表示 did not reach the window manager: $(xprop -id "$(app_window)" _NET_WM_STATE)"
fi
wid=$(poll 5 app_window)
after=$(position)
[[ -n "$before" && "$after" == "$before" ]] && pass "it stays where it stood ($after)" ||
  fail "it moved from $before to $after"
import -window root -crop 1000x700+0+0 "$shots/on-top.png" 2>>"$tmp/import.log"
close_app
grep -q '^ONTOP=1' "$ini" && pass "ONTOP=1 is kept" || fail "ONTOP not written: $(cat "$ini")"
start_app
poll 5 above && pass "the next start is on top again" || fail "the next start is not on top"
close_app

write_settings
start_app QT_SCALE_FACTOR=2 || fail "no window at scale 2"
shoot_list list-scale-2
stop_app

if [[ -r /usr/share/qt6ct/colors/darker.conf ]]; then
  write_qt6ct_config "$tmp/dark" /usr/share/qt6ct/colors/darker.conf
  mkdir -p "$tmp/dark/mivo"
  cp "$ini" "$tmp/dark/mivo/glossik.ini"
  start_app QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$tmp/dark" || fail "no window, dark"
  shoot_list list-dark
  stop_app
else
  fail "qt6ct's darker scheme is missing (scripts/setup.sh installs qt6ct)"
fi

echo "glossary-list-e2e: $passed passed, $failed failed"
if ((failed > 0)); then
  sed 's/^/    /' "$tmp/app.log" | tail -n 20
  exit 1
fi
exit 0
