#!/bin/sh
# What the package tells the desktop, as installed by it: the desktop entry
# passes desktop-file-validate; the AppStream metainfo passes appstreamcli's
# pedantic validation, alone and together with the desktop entry it names
# (without the network: its screenshot is not fetched); and the TBX type
# builds into a MIME database beside Debian's, giving *.tbx and both TBX
# roots that type.
#
# Usage: package_metadata.sh BUILD-FOLDER
# Exit status: 0 all valid, 1 something is not or the package could not be
# built, 2 bad usage, 77 skipped because a tool is missing.
set -u

build=${1:-}
package_tools="desktop-file-validate appstreamcli update-mime-database"
. "$(dirname "$0")/lib.sh"
root=$out/root
share=$root/usr/share

entry=$share/applications/glossik.desktop
if [ ! -f "$entry" ]; then
    bad "no desktop entry at /usr/share/applications/glossik.desktop"
elif ! desktop-file-validate "$entry" >"$out/desktop.log" 2>&1 || [ -s "$out/desktop.log" ]; then
    bad "desktop-file-validate finds fault with glossik.desktop:"
    sed 's/^/    /' "$out/desktop.log"
fi

metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null)
if [ "$(echo "$metainfo" | grep -c .)" -ne 1 ]; then
    bad "not one metainfo file in /usr/share/metainfo: $metainfo"
else
    if ! appstreamcli validate --pedantic --no-net --explain "$metainfo" >"$out/as.log" 2>&1; then
        bad "appstreamcli validate finds fault with $(basename "$metainfo"):"
        sed 's/^/    /' "$out/as.log"
    fi
    # The tree check also finds the desktop entry the metainfo launches.
    if ! appstreamcli validate-tree --pedantic --no-net --explain "$root" >"$out/tree.log" 2>&1; then
        bad "appstreamcli validate-tree finds fault with the package:"
        sed 's/^/    /' "$out/tree.log"
    fi
    # What a software centre shows, which the validator lets pass without:
    # each text in Japanese and English, the picture, the age rating, and
    # this version among the releases.
    version=$(dpkg-deb -f "$deb" Version)
    for wanted in '<launchable type="desktop-id">glossik.desktop</launchable>' \
        '<summary>' '<summary xml:lang="ja">' '<p>' '<p xml:lang="ja">' \
        '<screenshot type="default">' '<content_rating type="oars-1.1"' \
        "<release version=\"$version\""; do
        grep -qF "$wanted" "$metainfo" || bad "the metainfo lacks $wanted"
    done
fi

# The package's type beside Debian's own, built as the system's trigger does.
mime=$share/mime/packages/glossik.xml
if [ ! -f "$mime" ]; then
    bad "no MIME type file at /usr/share/mime/packages/glossik.xml"
else
    mkdir -p "$out/mime/packages"
    cp "$mime" "$out/mime/packages/"
    [ -f /usr/share/mime/packages/freedesktop.org.xml ] &&
        cp /usr/share/mime/packages/freedesktop.org.xml "$out/mime/packages/"
    # (Run with the folder in the search path, or it says that it is not.)
    if ! XDG_DATA_HOME=$out XDG_DATA_DIRS=$out update-mime-database "$out/mime" >"$out/mime.log" 2>&1 || [ -s "$out/mime.log" ]; then
        bad "update-mime-database finds fault with glossik.xml:"
        sed 's/^/    /' "$out/mime.log"
    fi
    type=application/x-tbx+xml
    grep -qx "[0-9]*:$type:\*\.tbx" "$out/mime/globs2" || bad "*.tbx is not $type"
    grep -qx " martif $type" "$out/mime/XMLnamespaces" || bad "a martif root (TBX 2) is not $type"
    grep -qx "urn:iso:std:iso:30042:ed-2 tbx $type" "$out/mime/XMLnamespaces" ||
        bad "a tbx root (TBX 3) is not $type"
    grep -qx "$type application/xml" "$out/mime/subclasses" || bad "$type is not a kind of XML"
    # Nothing the database already has is claimed again.
    for known in '\*\.csv' '\*\.tsv' '\*\.txt'; do
        [ "$(grep -c ":$known\$" "$out/mime/globs2")" -le 1 ] || bad "$known is given a second type"
    done
fi

if [ "$status" -eq 0 ]; then
    echo "package: desktop entry, AppStream metainfo and TBX type valid"
fi
exit "$status"
