#!/bin/sh
# scripts/build-qt-windows.sh [--cached] [OUTDIR, default build-windows]
#
# Cross-builds the Qt the window needs on Windows (qtbase: Core, Gui,
# Widgets, Network, Test, the "windows" and "offscreen" platform plugins;
# no OpenGL) with mingw-w64, from Debian's own source package of the Qt
# version installed here, whose host tools (moc, rcc, uic) it uses. Debian ships no Qt for
# Windows. The install is cached in OUTDIR/qt-<key>, keyed by the Qt
# version, the compiler version and the configure line, and reused while
# the key stays the same; the build tree is removed once installed. Prints
# the install's path. GLOSSIK_JOBS sets the parallel jobs (default 2).
# --cached: only prints the cached install's path, or fails when there is
# none, building nothing.
set -eu
cached_only=
if [ "${1:-}" = --cached ]; then
    cached_only=1
    shift
fi
[ $# -le 1 ] || { echo "usage: $0 [--cached] [OUTDIR]" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
[ -z "$cached_only" ] || [ -d "${1:-build-windows}" ] || exit 1
mkdir -p "${1:-build-windows}"
out=$(cd "${1:-build-windows}" && pwd)
jobs=${GLOSSIK_JOBS:-2}
toolchain=$src/cmake/mingw-w64-x86_64.cmake
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || { echo "$0: $cxx is missing (scripts/setup.sh installs it)" >&2; exit 1; }
qt_version=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools 2>/dev/null) ||
    { echo "$0: qt6-base-dev-tools is missing (scripts/setup.sh installs it)" >&2; exit 1; }
compiler_version=$(dpkg-query -W -f '${Version}' g++-mingw-w64-x86-64-posix)

# What the window uses, and no more: the modules, widgets, dialogs, image
# formats and network parts it never touches are left out, which takes a
# third off the build (it waits on the test command's other stages), and
# the libraries are optimised for size. Kept although unused, since 6.4
# does not build without them: tool bars, menu bars, main windows and dock
# widgets, input dialogs and command link buttons (the Vista style's), and
# XPM pictures (drag and drop needs them). Each line that is
# not a plain "off" works around something met in Debian's source:
#  - INPUT_opengl=no: FEATURE_opengl=OFF alone leaves QT_OPENGL_DYNAMIC set;
#  - direct2d stays on, since the windows plugin's font database needs it
#    even without the direct2d plugin (direct2d1_1);
#  - tabletevent off: the +dfsg tarball has no wintab.h.
configure="-DCMAKE_BUILD_TYPE=Release
-DGLOSSIK_WINDOWS_SHARED_RUNTIME=ON
-DQT_HOST_PATH=/usr
-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
-DQT_BUILD_TESTS=OFF
-DQT_BUILD_EXAMPLES=OFF
-DINPUT_opengl=no
-DFEATURE_opengl=OFF
-DFEATURE_vulkan=OFF
-DFEATURE_direct2d1_1=OFF
-DFEATURE_tabletevent=OFF
-DFEATURE_dbus=OFF
-DFEATURE_sql=OFF
-DFEATURE_printsupport=OFF
-DFEATURE_concurrent=OFF
-DFEATURE_xml=OFF
-DFEATURE_openssl=OFF
-DFEATURE_androiddeployqt=OFF
-DFEATURE_system_zlib=OFF
-DFEATURE_system_pcre2=OFF
-DFEATURE_system_harfbuzz=OFF
-DFEATURE_system_freetype=OFF
-DFEATURE_system_jpeg=OFF
-DFEATURE_optimize_size=ON
$(for feature in graphicsview graphicseffect mdiarea calendarwidget datetimeedit dial lcdnumber \
    fontcombobox keysequenceedit toolbox splashscreen wizard \
    colordialog fontdialog errormessage progressdialog undoview undocommand undostack \
    undogroup columnview datawidgetmapper treewidget tablewidget syntaxhighlighter textbrowser \
    statusbar statustip whatsthis gestures tuiotouch systemtrayicon sessionmanager \
    pdf textodfwriter textmarkdownreader textmarkdownwriter movie gif ico jpeg imageformat_jpeg \
    imageformat_ppm imageformat_xbm sharedmemory systemsemaphore jalalicalendar hijricalendar \
    islamiccivilcalendar ssl schannel http networkproxy socks5 networkdiskcache dnslookup \
    udpsocket networkinformation networklistmanager; do
    echo "-DFEATURE_$feature=OFF"
done)"

# The toolchain file is part of the configure line: its flags reach every
# object.
hash=$( { printf '%s\n' "$compiler_version" "$configure"; cat "$toolchain"; } | sha256sum | cut -c1-12)
key=$(printf '%s' "$qt_version" | tr -c 'A-Za-z0-9.\n' '-')-mingw$(printf '%s' "$compiler_version" | cut -d- -f1)-$hash
prefix=$out/qt-$key
if [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
[ -z "$cached_only" ] || exit 1

work=$out/qt-work-$key
qtsrc=$work/source
if [ ! -f "$qtsrc/CMakeLists.txt" ]; then
    rm -rf "$work/fetch" "$qtsrc"
    mkdir -p "$work/fetch"
    (cd "$work/fetch" && apt-get source --download-only "qt6-base=$qt_version" >/dev/null 2>&1) || {
        echo "$0: cannot fetch qt6-base $qt_version's source (a deb-src line, as scripts/setup.sh writes, is needed)" >&2
        exit 1
    }
    dpkg-source -x "$work/fetch"/qt6-base_*.dsc "$qtsrc" >"$work/unpack.log" 2>&1
    rm -rf "$work/fetch"
fi

# Installed into a folder of its own first, so that an interrupted build
# never leaves a half-made Qt that looks complete.
rm -rf "$prefix"
# shellcheck disable=SC2086
cmake -G Ninja -S "$qtsrc" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" $configure >"$work/configure.log" 2>&1 || {
    echo "$0: configuring Qt failed; see $work/configure.log" >&2
    exit 1
}
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 || {
    echo "$0: building Qt failed; see $work/build.log" >&2
    exit 1
}
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
rm -rf "$work"
# Installs of other keys are of an older configure line or compiler.
for old in "$out"/qt-*; do
    [ "$old" = "$prefix" ] || [ ! -f "$old/.complete" ] || rm -rf "$old"
done
echo "$prefix"
