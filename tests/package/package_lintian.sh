#!/bin/sh
# Builds the Debian package from a finished build folder and checks it with
# lintian: no error, warning or pedantic finding may remain; its Depends,
# Recommends and Suggests are checked by package_depends.sh.
#
# Usage: package_lintian.sh BUILD-FOLDER
# Exit status: 0 clean, 1 lintian found something or the package could not
# be built, 2 bad usage, 77 skipped because cpack or lintian is missing.
set -u

build=${1:-}
package_tools="lintian readelf"
. "$(dirname "$0")/lib.sh"
# The programs must be stripped: lintian says so too, but name them plainly.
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
# Pedantic findings count as warnings; the informational ones are shown,
# and those about hardening fail too (the build sets Debian's flags).
lintian --pedantic --display-info --fail-on error,warning,pedantic "$deb" >"$out/lintian.log" 2>&1
lint=$?
# Lintian warns on standard error about running as root, which is how the
# test command runs here; that is not a finding about the package.
grep -v 'running with root privileges' "$out/lintian.log"
if [ "$lint" -ne 0 ] || grep -q '^[EWP]:' "$out/lintian.log"; then
    echo "package: lintian reports errors, warnings or pedantic findings (exit status $lint)"
    status=1
fi
if grep -q '^.: [^ ]*: hardening-' "$out/lintian.log"; then
    echo "package: a program is built without Debian's hardening flags"
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "package: lintian clean, programs stripped"
fi
exit "$status"
