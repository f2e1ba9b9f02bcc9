#!/bin/bash
# The window as a screen reader sees it, through AT-SPI on a private Xvfb
# with a session bus of its own, and used with the keyboard alone:
# accessibility_e2e.sh GLOSSIK. Skipped (77) without Xvfb, dbus-run-session
# or python3-pyatspi.
set -u
[[ $# -eq 1 ]] || { echo "usage: $0 GLOSSIK" >&2; exit 2; }
program=$(realpath "$1")
checker="$(cd "$(dirname "$0")" && pwd)/accessibility_e2e.py"
python=/usr/bin/python3
for tool in Xvfb dbus-run-session xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skip: no $tool"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skip: no python3-pyatspi"; exit 77; }

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The display number comes back from Xvfb itself: no race for a free one.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do
  [[ -s "$tmp/display" ]] && break
  sleep 0.1
done
[[ -s "$tmp/display" ]] || { echo "skip: Xvfb did not start"; cat "$tmp/xvfb.log"; exit 77; }
export DISPLAY=":$(head -n1 "$tmp/display")"

mkdir -p "$tmp/work" "$tmp/config" "$tmp/state" "$tmp/runtime"
chmod 700 "$tmp/runtime"
printf 'alpha first_target\r\nalphabet second_target\r\nbeta third\r\n' >"$tmp/work/word.txt"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8
unset LANGUAGE # the Japanese names, whatever the desktop speaks
unset QT_IM_MODULE XMODIFIERS
cd "$tmp/work" || exit 1
dbus-run-session -- "$python" "$checker" "$program" 2> >(grep -v -e 'fd limit' -e 'dbus-daemon' \
  -e 'SpiRegistry' >&2)
