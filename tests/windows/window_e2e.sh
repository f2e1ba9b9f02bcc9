#!/usr/bin/env bash
# The window built for Windows, under wine on a private Xvfb: it opens
# titled 用語検索 at 449×110; `glossik.exe --open` and `glossik.exe 日本`
# reach it as hand-overs (Japanese text typed as keys does not reach a wine
# program whole), the search brings the window to 280 with as many hits as
# glossik-search.exe counts on the same glossary, kept under a Japanese
# name; Esc brings it back. A second start with a text opens no second
# window. --selection looks up the clipboard. After the close button, the
# next window searches the glossary the settings written at the close name;
# a number in the registry where TOP's text belongs is reported, and FILE,
# read before it, still counts; two look-ups at once open one window.
#
# Only this user may open the hand-over pipe: its access list, as
# PIPE-ACCESS reads it, allows this user's SID and no one else.
#
# Usage: window_e2e.sh WINE WINDOW-FOLDER [GLOSSARY [PIPE-ACCESS]]
# WINDOW-FOLDER holds glossik.exe and glossik-search.exe with their DLLs
# (GLOSSIK_WINDOW=ON scripts/build-windows.sh). Exit status: 0 all checks
# passed, 1 a check failed, 2 bad usage, 77 skipped (no wine, no Xvfb, or
# no window built because there is no Qt for Windows here).
set -u

wine=${1:-}
folder=${2:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
glossary=${3:-$here/../../examples/word.txt}
pipe_access=${4:-}
if [[ -z "$wine" || -z "$folder" || ! -r "$glossary" ]]; then
  echo "usage: $0 WINE WINDOW-FOLDER [GLOSSARY]" >&2
  exit 2
fi
if ! command -v "$wine" >/dev/null 2>&1; then
  echo "window-windows-e2e: SKIP: wine is not installed (scripts/setup.sh installs it)"
  exit 77
fi
if [[ ! -f "$folder/glossik.exe" ]]; then
  echo "window-windows-e2e: SKIP: no glossik.exe in $folder: the window is built only" \
    "with a Qt for Windows (scripts/build-qt-windows.sh, then GLOSSIK_WINDOW=ON scripts/build-windows.sh)"
  exit 77
fi
for tool in Xvfb xdotool xclip import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window-windows-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
folder=$(realpath "$folder")
glossary=$(realpath "$glossary")

export LC_ALL=C.UTF-8 WINEDEBUG=-all
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

source "$here/../e2e/lib.sh"
source "$here/wine_lib.sh"
size_is() { # WINDOW WxH
  xdotool getwindowgeometry "$1" 2>/dev/null | grep -q "Geometry: $2\$"
}

if ! start_xvfb 1024x768x24; then
  fail "Xvfb started"
  exit 1
fi
# The prefix is made on the first run, which may take a while; a wine that
# cannot run a program here skips rather than failing every check.
if ! "$wine" "$folder/glossik-search.exe" --version >"$tmp/wine-check.log" 2>&1; then
  echo "window-windows-e2e: SKIP: wine cannot run Windows programs here ($(tail -n 1 "$tmp/wine-check.log"))"
  exit 77
fi

"$wine" "$folder/glossik.exe" >"$tmp/window.log" 2>&1 &
app_pid=$!
if poll 60 one_window; then
  pass "the window appears titled 用語検索"
else
  fail "the window appears titled 用語検索"
  cat "$tmp/window.log"
  exit 1
fi
id=$(windows)
if poll 10 size_is "$id" 449x110; then
  pass "it is 449×110"
else
  fail "it is 449×110 ($(xdotool getwindowgeometry "$id" | grep Geometry))"
fi
if [[ -n "$pipe_access" ]]; then
  acl=$("$wine" "$pipe_access" 2>&1)
  allowed=$?
  if [[ $allowed -eq 0 ]]; then
    pass "only this user may open the hand-over pipe (${acl//$'\r'/})"
  else
    fail "only this user may open the hand-over pipe (status $allowed: ${acl//$'\r'/})"
  fi
fi

# Under a name no ANSI code page holds whole, which reaches the core only
# as UTF-16.
mkdir -p "$tmp/用語集 Ünï"
cp "$glossary" "$tmp/用語集 Ünï/単語.txt"
glossary="$tmp/用語集 Ünï/単語.txt"
if "$wine" "$folder/glossik.exe" --open "$(windows_path "$glossary")" >"$tmp/open.log" 2>&1; then
  pass "--open is handed to the open window"
else
  fail "--open is handed to the open window: $(cat "$tmp/open.log")"
fi
count=$("$wine" "$folder/glossik-search.exe" --count --file "$(windows_path "$glossary")" 日本 2>&1 |
  tr -d '\r')
if [[ ! $count =~ ^[1-9][0-9]*$ ]]; then
  fail "glossik-search.exe counts the hits of 日本 ($count)"
  count=unknown
fi
if "$wine" "$folder/glossik.exe" 日本 >"$tmp/lookup.log" 2>&1; then
  pass "glossik.exe 日本 is handed to the open window"
else
  fail "glossik.exe 日本 is handed to the open window: $(cat "$tmp/lookup.log")"
fi
if poll 20 status_is "${count}件検索されました。"; then
  pass "the window finds the ${count} hits glossik-search.exe finds"
else
  fail "the window finds the ${count} hits glossik-search.exe finds (status: $(last_status))"
fi
if poll 10 size_is "$id" 449x280; then
  pass "hits bring the window to 280"
else
  fail "hits bring the window to 280 ($(xdotool getwindowgeometry "$id" | grep Geometry))"
fi
if one_window; then
  pass "the look-up opened no second window"
else
  fail "the look-up opened no second window ($(windows | wc -l) windows)"
fi
# Windows has no primary selection: --selection looks up the clipboard,
# whatever X's primary selection holds.
printf 'ファイル' | xclip -selection clipboard -i 2>/dev/null
printf '日本' | xclip -selection primary -i 2>/dev/null
file_count=$("$wine" "$folder/glossik-search.exe" --count --file "$(windows_path "$glossary")" ファイル 2>&1 |
  tr -d '\r')
"$wine" "$folder/glossik.exe" --selection >"$tmp/selection.log" 2>&1
if poll 20 status_is "${file_count}件検索されました。"; then
  pass "--selection looks up the clipboard"
else
  fail "--selection looks up the clipboard (status: $(last_status))"
fi
"$wine" "$folder/glossik.exe" 日本 >"$tmp/lookup.log" 2>&1
poll 20 status_is "${count}件検索されました。"

if [[ -n "${GLOSSIK_SCREENSHOT:-}" ]]; then
  import -window root "$GLOSSIK_SCREENSHOT"
fi

xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
xdotool key --window "$id" Escape
if poll 10 size_is "$id" 449x110; then
  pass "Esc brings the window back to 110"
else
  fail "Esc brings the window back to 110 ($(xdotool getwindowgeometry "$id" | grep Geometry))"
fi

# The close button (its place on the banner); the settings written at the
# close are in the prefix's registry, and the next window searches the
# glossary opened before without being told.
xdotool mousemove --window "$id" 433 12 click 1
if poll 20 eval '! kill -0 "$app_pid" 2>/dev/null'; then
  pass "the close button closes the window"
else
  fail "the close button closes the window"
fi
app_pid=""
: >"$trace" # only what the next window draws
"$wine" "$folder/glossik.exe" 日本 >"$tmp/window2.log" 2>&1 &
app_pid=$!
if poll 60 one_window && poll 20 status_is "${count}件検索されました。"; then
  pass "the next window searches the glossary the settings name"
else
  fail "the next window searches the glossary the settings name (status: $(last_status))"
fi

# A value of the wrong type in the registry (a number where text belongs)
# is reported when it is read, and the values read before it still count:
# FILE names the glossary, and DIR, read after TOP, is not read, so it is
# found in the working folder.
xdotool mousemove --window "$(windows)" 433 12 click 1
poll 20 eval '! kill -0 "$app_pid" 2>/dev/null'
app_pid=""
"$wine" reg add 'HKCU\mivo\glossik\SECTION1' /v TOP /t REG_DWORD /d 5 /f >/dev/null 2>&1
: >"$trace"
cd "$(dirname "$glossary")" || exit 1
"$wine" "$folder/glossik.exe" >"$tmp/window3.log" 2>&1 &
app_pid=$!
cd - >/dev/null || exit 1
box_shown() { # a 用語検索 window that is not the form: the message box
  local id
  for id in $(windows); do
    size_is "$id" '449x[0-9]*' || return 0
  done
  return 1
}
if poll 60 box_shown; then
  pass "a number where TOP's text belongs is reported at start"
else
  fail "a number where TOP's text belongs is reported at start"
fi
for id in $(windows); do
  if ! size_is "$id" '449x[0-9]*'; then
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
    xdotool key --window "$id" Return
  fi
done
"$wine" "$folder/glossik.exe" 日本 >"$tmp/lookup3.log" 2>&1
if poll 20 status_is "${count}件検索されました。"; then
  pass "the values read before it still count"
else
  fail "the values read before it still count (status: $(last_status))"
fi

# Two look-ups at once with no window open: the start-up lock lets one of
# them become the window and hands the other's text to it.
for id in $(windows); do
  xdotool mousemove --window "$id" 433 12 click 1
done
poll 20 eval '! kill -0 "$app_pid" 2>/dev/null'
app_pid=""
"$wine" reg add 'HKCU\mivo\glossik\SECTION1' /v TOP /t REG_SZ /d 100 /f >/dev/null 2>&1
cd "$(dirname "$glossary")" || exit 1
"$wine" "$folder/glossik.exe" 日本 >"$tmp/first.log" 2>&1 &
first=$!
"$wine" "$folder/glossik.exe" 日本 >"$tmp/second.log" 2>&1 &
second=$!
cd - >/dev/null || exit 1
# The one that hands over ends with status 0 and opens nothing; the other
# is the window.
one_ended() { ! kill -0 "$first" 2>/dev/null || ! kill -0 "$second" 2>/dev/null; }
ended=none
if poll 60 one_ended; then
  if ! kill -0 "$first" 2>/dev/null; then
    wait "$first"
  else
    wait "$second"
  fi
  ended=$?
fi
if [[ $ended == 0 ]] && poll 60 one_window && one_window; then
  pass "two look-ups at once open one window"
else
  fail "two look-ups at once open one window (status $ended, $(windows | wc -l) windows)"
fi
kill "$first" "$second" 2>/dev/null
wait "$first" "$second" 2>/dev/null

echo "window-windows-e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
