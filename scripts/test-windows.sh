#!/bin/sh
# scripts/test-windows.sh OUTDIR [LINUX-GLOSSIK-SEARCH]
#
# The Windows stage of the test command: cross-builds the core and the
# companion for Windows (scripts/build-windows.sh OUTDIR) and runs their
# tests under wine (ctest label "windows"): the core's table and
# differential tests, the companion's Windows cases and, given the Linux
# companion, its output against the Windows one's, byte for byte; and,
# when a Qt for Windows is cached, the settings, glossaries, pictures and
# window tests that are not of a Linux-only room, the window end to end on
# Xvfb and the installer. Skipped, saying why, where mingw-w64 or a working
# wine is missing.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [LINUX-GLOSSIK-SEARCH]" >&2; exit 2; }
cd "$(dirname "$0")/.."
out=$1
jobs=${GLOSSIK_JOBS:-2}
wine=
for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wine=$candidate
        break
    fi
done
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    echo "test-windows: skipped: mingw-w64 (g++-mingw-w64-x86-64) is not installed"
    exit 0
fi
if [ -z "$wine" ]; then
    echo "test-windows: skipped: wine is not installed"
    exit 0
fi
if [ $# -ge 2 ]; then
    GLOSSIK_LINUX_COMPANION=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    export GLOSSIK_LINUX_COMPANION
fi
# The window is built and tested only with a Qt for Windows already cached
# (scripts/build-qt-windows.sh OUTDIR makes one): building Qt here would
# take the test command minutes. Without it the window's test skips.
if scripts/build-qt-windows.sh --cached "$out" >/dev/null; then
    GLOSSIK_WINDOW=ON
else
    GLOSSIK_WINDOW=OFF
    rm -rf "$out/window"
    echo "test-windows: the window's stage skips: no Qt for Windows in $out (scripts/build-qt-windows.sh $out makes one)"
fi
export GLOSSIK_WINDOW
scripts/build-windows.sh "$out" >/dev/null
# A first run makes the wine prefix (some seconds); a wine that cannot run
# a console program here skips the stage rather than failing every test.
export WINEPREFIX="$(cd "$out" && pwd)/build/wine" WINEDEBUG=-all
if ! "$wine" "$out/bin/glossik-search.exe" --version >/dev/null 2>"$out/wine-check.log"; then
    echo "test-windows: skipped: wine cannot run Windows programs here ($(tail -n 1 "$out/wine-check.log"))"
    exit 0
fi
ctest --test-dir "$out/build" --output-on-failure -j"$jobs" -L '^windows$'
# The settings, glossaries, pictures and window tests built against the Qt
# for Windows, each program run whole.
if [ "$GLOSSIK_WINDOW" = ON ]; then
    ctest --test-dir "$out/window-build" --output-on-failure -j"$jobs" -L '^windows$' \
        -R '^windows_(settings|formats|pictures|ui)_'
fi
