#!/bin/sh
# scripts/build-windows.sh OUTDIR
#
# Cross-builds the core, the encoding layer, the companion and their tests
# for 64-bit Windows with mingw-w64 (cmake/mingw-w64-x86_64.cmake), linked
# statically, into OUTDIR: OUTDIR/bin/glossik-search.exe, and the test
# programs in OUTDIR/build. utf8proc, expat and GoogleTest are built for
# Windows from Debian's sources first (OUTDIR/deps), once. With
# GLOSSIK_LINUX_COMPANION naming a Linux glossik-search, the tests compare
# the two (ctest --test-dir OUTDIR/build -L windows; scripts/test-windows.sh).
# With GLOSSIK_WINDOW=ON the window is built too, against a Qt for Windows
# (scripts/build-qt-windows.sh, cached in OUTDIR/qt-*), into OUTDIR/window:
# glossik.exe with the DLLs and plugins it needs beside it.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
jobs=${GLOSSIK_JOBS:-2}
deps=$out/deps
toolchain=$src/cmake/mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix
command -v "$cc" >/dev/null || { echo "$0: $cc is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$deps/src" "$deps/include" "$deps/lib" "$deps/host"

# utf8proc: Debian ships it for Linux only; its source package builds it.
if [ ! -f "$deps/lib/libutf8proc.a" ]; then
    version=$(dpkg-query -W -f '${source:Upstream-Version}' libutf8proc-dev)
    tarball=$deps/src/utf8proc_$version.orig.tar.gz
    if [ ! -f "$tarball" ]; then
        (cd "$deps/src" && apt-get source --download-only "utf8proc=$(dpkg-query -W -f '${Version}' libutf8proc-dev)" >/dev/null 2>&1) || {
            echo "$0: cannot fetch utf8proc's source (a deb-src line, as scripts/setup.sh writes, is needed)" >&2
            exit 1
        }
    fi
    tar -xzf "$tarball" -C "$deps/src"
    "$cc" -O2 -DUTF8PROC_STATIC -c "$deps/src/utf8proc-$version/utf8proc.c" -o "$deps/src/utf8proc.o"
    x86_64-w64-mingw32-ar rcs "$deps/lib/libutf8proc.a" "$deps/src/utf8proc.o"
    cp "$deps/src/utf8proc-$version/utf8proc.h" "$deps/include/"
fi

# expat (TBX): its Debian source package, with Debian's fixes applied, of
# the upstream version the Linux build links; its three C files built as
# Debian configures them (DTD parts, namespaces).
if [ ! -f "$deps/lib/libexpat.a" ]; then
    version=$(dpkg-query -W -f '${source:Upstream-Version}' libexpat1-dev)
    rm -rf "$deps/src/expat"
    mkdir -p "$deps/src/expat-fetch"
    (cd "$deps/src/expat-fetch" && apt-get source --download-only expat >/dev/null 2>&1) || {
        echo "$0: cannot fetch expat's source (a deb-src line, as scripts/setup.sh writes, is needed)" >&2
        exit 1
    }
    dsc=$(ls "$deps/src/expat-fetch"/expat_"$version"-*.dsc 2>/dev/null | head -n 1)
    [ -n "$dsc" ] || { echo "$0: no expat $version source package (the Linux build has $version)" >&2; exit 1; }
    dpkg-source -x "$dsc" "$deps/src/expat" >/dev/null
    lib=$deps/src/expat/expat/lib
    printf '%s\n' '#define XML_DTD 1' '#define XML_NS 1' '#define XML_CONTEXT_BYTES 1024' \
        '#define BYTEORDER 1234' '#define HAVE_STDINT_H 1' '#define HAVE_STDLIB_H 1' \
        '#define HAVE_STRING_H 1' >"$deps/src/expat/expat_config.h"
    for part in xmlparse xmltok xmlrole; do
        "$cc" -O2 -DXML_STATIC -I"$deps/src/expat" -I"$lib" -c "$lib/$part.c" -o "$deps/src/expat/$part.o"
    done
    x86_64-w64-mingw32-ar rcs "$deps/lib/libexpat.a" "$deps/src/expat"/xmlparse.o \
        "$deps/src/expat"/xmltok.o "$deps/src/expat"/xmlrole.o
    cp "$lib/expat.h" "$lib/expat_external.h" "$deps/include/"
fi
# xxHash: the core inlines it from its header alone, which is portable C.
cp /usr/include/xxhash.h "$deps/include/"

# GoogleTest from /usr/src/googletest (Debian's googletest package).
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
    cmake --build "$deps/gtest-build" -j"$jobs" >/dev/null
    cmake --install "$deps/gtest-build" >/dev/null
fi

# The Unicode form tables are written at build time by a tool that must run
# here: it is built for this machine, from the same utf8proc version.
tables_tool=$deps/host/glossik_make_form_tables
if [ ! -x "$tables_tool" ] || [ "$src/tools/make-form-tables.cpp" -nt "$tables_tool" ] ||
    [ "$src/core/src/text/LinuxForms.h" -nt "$tables_tool" ]; then
    c++ -std=c++20 -O2 -DUTF8PROC_STATIC -I"$src/core/src" "$src/tools/make-form-tables.cpp" \
        -o "$tables_tool" -l:libutf8proc.a
fi

cmake -S "$src" -B "$out/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DGLOSSIK_WINDOWS_DEPS="$deps" -DCMAKE_PREFIX_PATH="$deps" \
    -DGLOSSIK_CORE_ONLY=ON -DGLOSSIK_WERROR=ON \
    -DUTF8PROC_INCLUDE_DIR="$deps/include" -DUTF8PROC_LIBRARY="$deps/lib/libutf8proc.a" \
    -DEXPAT_INCLUDE_DIR="$deps/include" -DEXPAT_LIBRARY="$deps/lib/libexpat.a" \
    -DXXHASH_INCLUDE_DIR="$deps/include" \
    -DGLOSSIK_HOST_FORM_TABLES_TOOL="$tables_tool" \
    -DGLOSSIK_LINUX_COMPANION="${GLOSSIK_LINUX_COMPANION:-}" \
    -DGLOSSIK_WINDOW_FOLDER="$out/window" >/dev/null
cmake --build "$out/build" -j"$jobs" --target glossik-search core_test encoding_test hold_file pipe_access
mkdir -p "$out/bin"
cp "$out/build/cli/glossik-search.exe" "$out/bin/"
echo "$out/bin/glossik-search.exe"

[ "${GLOSSIK_WINDOW:-OFF}" = ON ] || exit 0
qt=$("$src/scripts/build-qt-windows.sh" "$out")
# A build made against another Qt (an older key) starts again: CMake keeps
# the toolchain file it was first configured with.
if [ -f "$out/window-build/CMakeCache.txt" ] &&
    ! grep -q "^CMAKE_TOOLCHAIN_FILE:[A-Z]*=$qt/lib/cmake/Qt6/qt.toolchain.cmake\$" \
        "$out/window-build/CMakeCache.txt"; then
    rm -rf "$out/window-build"
fi
# Qt's toolchain file finds Qt and hands over to the project's own.
cmake -S "$src" -B "$out/window-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DGLOSSIK_WINDOWS_SHARED_RUNTIME=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DGLOSSIK_WINDOWS_DEPS="$deps" -DCMAKE_PREFIX_PATH="$deps" -DGLOSSIK_WERROR=ON \
    -DUTF8PROC_INCLUDE_DIR="$deps/include" -DUTF8PROC_LIBRARY="$deps/lib/libutf8proc.a" \
    -DEXPAT_INCLUDE_DIR="$deps/include" -DEXPAT_LIBRARY="$deps/lib/libexpat.a" \
    -DXXHASH_INCLUDE_DIR="$deps/include" \
    -DGLOSSIK_HOST_FORM_TABLES_TOOL="$tables_tool" >/dev/null
# The window and the tests of its parts that run on Windows too (ctest
# --test-dir OUTDIR/window-build -L windows).
cmake --build "$out/window-build" -j"$jobs" --target glossik settings_test formats_test \
    pictures_test ui_test ui_scale_test ui_fraction_scale_test ui_language_test
# What a Windows user's folder holds: the programs, Qt's DLLs and plugins,
# the compiler's run-time DLLs, and the sample glossary.
window=$out/window
rm -rf "$window"
mkdir -p "$window/platforms" "$window/styles"
cp "$out/window-build/glossik.exe" "$out/bin/glossik-search.exe" "$window/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do
    cp "$qt/bin/$dll.dll" "$window/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$window/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$window/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$("$cc" -print-file-name="$dll")" "$window/"
done
# Without their symbols: 30 MB rather than 63.
find "$window" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
x86_64-w64-mingw32-strip --strip-unneeded "$window/glossik.exe"
cp "$src/examples/word.txt" "$window/"
cp "$src/resources/pictures/glossik.ico" "$window/"
echo "$window/glossik.exe"

# The folder as a zip, and the installer (packaging/windows/glossik.nsi)
# where Debian's nsis is installed.
version=$(sed -n 's/^project(glossik VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
rm -f "$out"/glossik-*-windows.zip "$out"/glossik-*-setup.exe
rm -rf "$out/package" && mkdir -p "$out/package"
cp -r "$window" "$out/package/glossik-$version"
(cd "$out/package" && cmake -E tar cf "$out/glossik-$version-windows.zip" --format=zip "glossik-$version")
echo "$out/glossik-$version-windows.zip"
command -v makensis >/dev/null || { echo "$0: makensis is missing (scripts/setup.sh installs nsis): no installer" >&2; exit 0; }
lists=$out/package/lists
mkdir -p "$lists"
(
    cd "$window"
    find . -type d | sort | while read -r dir; do
        inside=$(printf '%s' "${dir#.}" | tr / '\\')
        printf 'SetOutPath "$INSTDIR%s"\n' "$inside"
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            printf 'File "%s"\n' "$window/${file#./}"
        done
    done >"$lists/installed.nsh"
    find . -type f | sort | tr / '\\' | sed 's/^\.\(.*\)/Delete "$INSTDIR\1"/' >"$lists/removed.nsh"
    find . -mindepth 1 -type d | sort -r | tr / '\\' | sed 's/^\.\(.*\)/RMDir "$INSTDIR\1"/' >>"$lists/removed.nsh"
)
size_kb=$(du -sk "$window" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 -DFOLDER="$window" -DLISTS="$lists" -DVERSION="$version" \
    -DSIZE_KB="$size_kb" -DOUTFILE="$out/glossik-$version-setup.exe" \
    "$src/packaging/windows/glossik.nsi" >"$out/package/makensis.log" || {
    cat "$out/package/makensis.log" >&2
    exit 1
}
echo "$out/glossik-$version-setup.exe"
