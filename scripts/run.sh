#!/bin/sh
# Installs what is missing, builds glossik and opens its window in examples/,
# so the first search finds the sample word.txt. Without a display it shows a
# demo on a private Xvfb instead: one search, a screenshot of the window, then
# the program and Xvfb are closed again.
# GLOSSIK_BUILD_DIR chooses the build folder (default: build).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${GLOSSIK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${GLOSSIK_JOBS:-2}" --target glossik-search glossik
build=$(cd "$build" && pwd)
program=$build/ui/glossik

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cd examples
    exec "$program"
fi

echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): showing a demo on Xvfb instead"

# xdotool types and reads the window's title as UTF-8.
export LC_ALL=C.UTF-8
unset QT_IM_MODULE XMODIFIERS
tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs "$@" every 0.1 s until it succeeds or $1 seconds have passed.
poll() {
    ticks=$(($1 * 10))
    shift
    while [ "$ticks" -gt 0 ]; do
        if "$@"; then return 0; fi
        ticks=$((ticks - 1))
        sleep 0.1
    done
    "$@"
}

# Xvfb picks a free display itself and writes its number once it takes
# connections, so a demo never lands on another program's server.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/displayfd" \
    >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
n=$(timeout 60 head -n 1 "$tmp/displayfd" || true)
case $n in
    '' | *[!0-9]*)
        echo "run: Xvfb did not start:" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
        ;;
esac
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
# Binds the text's characters to spare keys, so xdotool types them reliably.
bind_characters() {
    scripts/bind-keys.sh "$1"
}
demo_word="ファイル"
bind_characters "$demo_word" || true
# The demo's settings are thrown away with it, never mixed with the user's.
mkdir -p "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime"

(cd examples && exec "$program") >"$tmp/app.log" 2>&1 &
app_pid=$!

wid=""
find_window() {
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "用語検索" ]; then
            wid=$id
            return 0
        fi
    done
    return 1
}
if ! poll 10 find_window; then
    echo "run: the window did not appear; the program said:" >&2
    cat "$tmp/app.log" >&2
    exit 1
fi

height_is() {
    [ "$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^HEIGHT=//p')" = "$1" ]
}
timeout 5 xdotool windowfocus --sync "$wid" || true
xdotool type --delay 50 "$demo_word"
xdotool key Return
# The window grows to show the hits; the picture waits for that.
if ! poll 5 height_is 280; then
    echo "run: the search showed no hits" >&2
fi
sleep 0.3
shot=$build/glossik-demo.png
import -window "$wid" "$shot"
echo "run: searched for \"$demo_word\"; screenshot of the window: $shot"

# Closed as a person would: the close item of the right-click menu.
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu_open() {
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$id" != "$wid" ] && return 0
    done
    return 1
}
xdotool mousemove $((X + 43)) $((Y + 63)) click 3
poll 5 menu_open || true
xdotool key q
app_gone() {
    ! kill -0 "$app_pid" 2>/dev/null
}
if poll 10 app_gone; then
    wait "$app_pid" || true
    app_pid=""
else
    echo "run: the program did not close from its menu; stopping it" >&2
fi
