#!/bin/sh
# Builds the Debian package from a finished build folder and checks it with
# lintian: no error and no warning may remain.
#
# Usage: package_lintian.sh BUILD-FOLDER
# Exit status: 0 clean, 1 lintian found something or the package could not
# be built, 2 bad usage, 77 skipped because cpack or lintian is missing.
set -u

build=${1:-}
if [ -z "$build" ] || [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "usage: $0 BUILD-FOLDER (one that holds CPackConfig.cmake)" >&2
    exit 2
fi
for tool in cpack lintian dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "package: SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    echo "package: cpack failed:"
    sed 's/^/    /' "$out/cpack.log"
    exit 1
fi
deb=$(ls "$out"/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    echo "package: cpack made no .deb"
    exit 1
fi
echo "package: $(basename "$deb")"
# The programs must be stripped: lintian says so too, but name them plainly.
dpkg-deb -x "$deb" "$out/root"
status=0
for program in glossik glossik-search; do
    if [ -f "$out/root/usr/bin/$program" ] &&
        readelf -S "$out/root/usr/bin/$program" 2>/dev/null | grep -q '\.debug_info'; then
        echo "package: /usr/bin/$program still carries debug information"
        status=1
    fi
done
# TBX is read by the core (expat) in both programs: no module is shipped.
if dpkg-deb -c "$deb" | grep -qi 'glossik-tbx'; then
    echo "package: a TBX module is still shipped:"
    dpkg-deb -c "$deb" | grep -i tbx
    status=1
fi
if readelf -d "$out/root/usr/bin/glossik-search" | grep -q 'NEEDED.*libQt6'; then
    echo "package: glossik-search links Qt"
    status=1
fi
# What the program needs at run time: its libraries (Qt; expat, for TBX,
# in both programs), Qt's Japanese texts, the input-method plugins
# (fcitx5's is a package of its own, ibus's comes with libqt6gui6), and
# the Wayland platform plugin for a session without XWayland.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-translations-l10n fcitx5-frontend-qt6 libqt6core6 libqt6gui6 fonts-ipafont-gothic \
    qt6-wayland libexpat1; do
    case ", $depends," in
        *", $needed,"* | *", $needed ("*) ;;
        *)
            echo "package: Depends lacks $needed: $depends"
            status=1
            ;;
    esac
done
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1
lint=$?
# Lintian warns on standard error about running as root, which is how the
# test command runs here; that is not a finding about the package.
grep -v 'running with root privileges' "$out/lintian.log"
if [ "$lint" -ne 0 ] || grep -q '^[EW]:' "$out/lintian.log"; then
    echo "package: lintian reports errors or warnings (exit status $lint)"
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "package: lintian clean, programs stripped"
fi
exit "$status"
