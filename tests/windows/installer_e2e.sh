#!/usr/bin/env bash
# The Windows installer under wine on a private Xvfb, in a prefix of its
# own: /S installs without asking and without administrator rights, into
# the user's own programs folder, every file of the window's folder, a
# Start-menu entry and the uninstaller's entry in the user's registry. The
# window started through that entry shows 用語検索 and searches the sample
# glossary installed beside it, as many hits as the installed
# glossik-search.exe counts. The uninstaller, silent too, then leaves no
# file, no entry and no key behind that was not there before the install.
#
# Usage: installer_e2e.sh WINE INSTALLER WINDOW-FOLDER
# Exit status: 0 all checks passed, 1 a check failed, 2 bad usage, 77
# skipped (no wine, no Xvfb, or no installer built here).
set -u

wine=${1:-}
installer=${2:-}
folder=${3:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ -z "$wine" || -z "$installer" || -z "$folder" ]]; then
  echo "usage: $0 WINE INSTALLER WINDOW-FOLDER" >&2
  exit 2
fi
if ! command -v "$wine" >/dev/null 2>&1; then
  echo "windows-installer-e2e: SKIP: wine is not installed (scripts/setup.sh installs it)"
  exit 77
fi
if [[ ! -f "$installer" || ! -f "$folder/glossik.exe" ]]; then
  echo "windows-installer-e2e: SKIP: no installer at $installer: it is built with the window" \
    "(GLOSSIK_WINDOW=ON scripts/build-windows.sh, with nsis installed)"
  exit 77
fi
for tool in Xvfb xdotool wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-installer-e2e: SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
installer=$(realpath "$installer")
folder=$(realpath "$folder")

export LC_ALL=C.UTF-8 WINEDEBUG=-all
# wine's menu builder would copy the Start-menu entry into this machine's
# own menus, outside the prefix.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

source "$here/../e2e/lib.sh"
source "$here/wine_lib.sh"
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# What the prefix holds, as names: every file and folder of the user's
# profile, and every key of the user's registry but wine's own (which its
# console and shell add on first use).
snapshot() {
  wineserver -w
  # The uninstaller runs from a copy of itself in an ~nsu folder of Temp:
  # the copy goes, the folder it ran in stays, empty (anything in it still
  # counts).
  (cd "$WINEPREFIX/drive_c/users" && find . ! -path './*/Temp/~nsu*.tmp' | LC_ALL=C sort)
  echo "--- registry"
  grep '^\[' "$WINEPREFIX/user.reg" | sed 's/\] [0-9]*$/]/' |
    grep -v -e '^\[Console\]$' -e '^\[Software\\\\Wine\\\\' | LC_ALL=C sort
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\glossik'

if ! start_xvfb 1024x768x24; then
  fail "Xvfb started"
  exit 1
fi
if ! "$wine" cmd /c exit >"$tmp/wine-check.log" 2>&1; then
  echo "windows-installer-e2e: SKIP: wine cannot run Windows programs here ($(tail -n 1 "$tmp/wine-check.log"))"
  exit 77
fi
snapshot >"$tmp/before"

if "$wine" "$installer" /S >"$tmp/install.log" 2>&1 && wineserver -w; then
  pass "the installer runs silently with /S"
else
  fail "the installer runs silently with /S: $(cat "$tmp/install.log")"
fi
local_data=$(unix_path "$("$wine" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
start_menu=$(unix_path "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')")"/Microsoft/Windows/Start Menu/Programs"
place="$local_data/Programs/glossik"
missing=$(cd "$folder" && find . -type f | while read -r file; do
  cmp -s "$file" "$place/$file" || echo "$file"
done)
if [[ -d "$place" && -z "$missing" ]]; then
  pass "every file of the window's folder is installed in the user's own programs folder"
else
  fail "every file of the window's folder is installed in $place (missing or different: $missing)"
fi
entry="$start_menu/用語検索.lnk"
if [[ -f "$entry" ]]; then
  pass "the Start menu has the entry 用語検索"
else
  fail "the Start menu has the entry 用語検索 ($(ls "$start_menu" 2>&1))"
fi
"$wine" reg query "$uninstall_key" >"$tmp/key" 2>&1
uninstaller=$(tr -d '\r' <"$tmp/key" | sed -n 's/^ *UninstallString *REG_SZ *"\(.*\)" *$/\1/p')
if [[ -n "$uninstaller" && -f "$(unix_path "$uninstaller")" ]] &&
  grep -q 'QuietUninstallString.*/S' "$tmp/key"; then
  pass "the uninstaller is registered for the user (HKCU)"
else
  fail "the uninstaller is registered for the user (HKCU): $(cat "$tmp/key")"
fi

# Started as a user starts it: through the Start-menu entry, which runs it
# in its own folder, where the sample glossary is.
count=$("$wine" "$place/glossik-search.exe" --count --file "$(windows_path "$place/word.txt")" 日本 2>&1 |
  tr -d '\r')
"$wine" start /unix "$entry" >"$tmp/start.log" 2>&1
if poll 60 one_window; then
  pass "the entry starts the window titled 用語検索"
else
  fail "the entry starts the window titled 用語検索 ($(cat "$tmp/start.log"))"
fi
# A GUI program: no console window comes with it (a console program
# started so got one, with Qt's messages in it).
others=$(for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
  name=$(xdotool getwindowname "$id" 2>/dev/null)
  [[ -z "$name" || "$name" == "用語検索" ]] || echo "$name"
done)
if [[ -z "$others" ]]; then
  pass "no console window opens with it"
else
  fail "no console window opens with it ($others)"
fi
started=$(pgrep -f 'Programs.glossik.glossik\.exe' | head -n 1)
if [[ -n "$started" ]]; then
  pass "the window runs from the installed place"
else
  fail "the window runs from the installed place ($(pgrep -af glossik))"
fi
"$wine" "$place/glossik.exe" 日本 >"$tmp/lookup.log" 2>&1
if [[ $count =~ ^[1-9][0-9]*$ ]] && poll 20 status_is "${count}件検索されました。"; then
  pass "it finds in the installed sample as many hits (${count}) as the installed glossik-search.exe"
else
  fail "it finds in the installed sample the hits glossik-search.exe finds ($count; status: $(last_status))"
fi
# Closed by its close button, it writes its settings, which go with the
# uninstall as well.
xdotool mousemove --window "$(windows)" 433 12 click 1
poll 20 eval '! pgrep -f "Programs.glossik.glossik\.exe" >/dev/null'

# The uninstaller runs from a copy of itself in the temporary folder and
# ends after the one started here: wineserver -w waits for both.
if "$wine" "$uninstaller" /S >"$tmp/uninstall.log" 2>&1 && wineserver -w; then
  pass "the uninstaller runs silently with /S"
else
  fail "the uninstaller runs silently with /S: $(cat "$tmp/uninstall.log")"
fi
if [[ ! -e "$place" && ! -e "$entry" ]] && ! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 &&
  ! "$wine" reg query 'HKCU\mivo\glossik' >/dev/null 2>&1; then
  pass "the uninstall removes the files, the entry, the uninstaller's key and the settings"
else
  fail "the uninstall removes the files, the entry, the uninstaller's key and the settings" \
    "($(ls "$place" 2>&1 | head -n 3); $(ls "$entry" 2>&1))"
fi
snapshot >"$tmp/after"
if diff "$tmp/before" "$tmp/after" >"$tmp/left"; then
  pass "nothing is left that was not there before the install"
else
  fail "nothing is left that was not there before the install:"
  cat "$tmp/left"
fi

echo "windows-installer-e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
