#!/bin/bash
# The window on a Wayland compositor with no X server at all (a headless
# weston, no XWayland): with DISPLAY unset, and with DISPLAY naming a server
# that is not there. Either way it must start, stay up and print no
# platform plugin errors. Skips where weston or Qt's Wayland plugin is
# missing (scripts/setup.sh installs both).
#
# Usage: wayland_e2e.sh PATH/TO/glossik
set -u
program=$(realpath "$1")
for tool in weston; do
  if ! command -v "$tool" >/dev/null; then
    echo "wayland e2e: SKIP: $tool is missing"
    exit 77
  fi
done
plugin=$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null)
if [[ -z $plugin ]]; then
  echo "wayland e2e: SKIP: Qt's Wayland platform plugin (qt6-wayland) is missing"
  exit 77
fi

tmp=$(mktemp -d)
mkdir -p "$tmp/runtime" "$tmp/config" "$tmp/work"
chmod 700 "$tmp/runtime"
printf 'alpha beta\r\n' >"$tmp/work/word.txt"
export XDG_RUNTIME_DIR=$tmp/runtime
weston --backend=headless-backend.so --socket=glossik-test --idle-time=0 \
  >"$tmp/weston.log" 2>&1 &
weston_pid=$!
cleanup() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 50); do
  [[ -S $tmp/runtime/glossik-test ]] && break
  sleep 0.1
done
if [[ ! -S $tmp/runtime/glossik-test ]]; then
  echo "wayland e2e: SKIP: weston did not start: $(tail -3 "$tmp/weston.log")"
  exit 77
fi

passed=0 failed=0
# A display number no server of this machine has.
stale=":$((60000 + $$ % 5000))"
for display in unset "$stale"; do
  echo "DISPLAY $display:"
  env_display=()
  [[ $display != unset ]] && env_display=(DISPLAY="$display")
  trace="$tmp/status-${display#:}.trace"
  : >"$trace"
  (cd "$tmp/work" && exec env -u DISPLAY -u QT_QPA_PLATFORM "${env_display[@]}" \
    WAYLAND_DISPLAY=glossik-test XDG_SESSION_TYPE=wayland XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" \
    GLOSSIK_STATUS_TRACE="$trace" "$program") >"$tmp/app.log" 2>&1 &
  app=$!
  # Up once it has drawn its status line, however long that takes here.
  for _ in $(seq 200); do
    [[ -s $trace ]] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -s $trace ]] && kill -0 "$app" 2>/dev/null; then
    echo "  ok: the window is up and has drawn its status line"
    passed=$((passed + 1))
  else
    wait "$app"
    echo "  FAIL: the program ended with status $?"
    failed=$((failed + 1))
  fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  if grep -qiE 'could not|qt\.qpa\.(xcb|plugin)|abort' "$tmp/app.log"; then
    echo "  FAIL: it printed:"
    sed 's/^/    /' "$tmp/app.log"
    failed=$((failed + 1))
  else
    echo "  ok: no platform plugin errors"
    passed=$((passed + 1))
  fi
done
echo "wayland e2e: $passed passed, $failed failed"
((failed == 0))
