# Shared by the package checks: the usage check, the tools, the Debian
# package made from a finished build folder into a work folder removed at
# the end, and the outcome. Sourced with the build folder as $build; sets
# $out, $deb (the package) and $out/root (its files); `bad` reports a fault
# and makes $status 1.
# Exit status of a script that sources it: 2 bad usage, 77 skipped because
# a tool is missing, 1 the package could not be built.

if [ -z "$build" ] || [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "usage: $0 BUILD-FOLDER (one that holds CPackConfig.cmake)" >&2
    exit 2
fi
for tool in cpack dpkg-deb $package_tools; do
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
dpkg-deb -x "$deb" "$out/root"

status=0
bad() {
    echo "package: $*"
    status=1
}
