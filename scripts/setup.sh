#!/bin/sh
# Installs the Debian 12 packages that glossik's build, tests and demo need.
# Idempotent and quiet: it asks apt only when something is missing.
set -eu

packages="
g++ cmake ninja-build pkg-config git
qt6-base-dev qt6-base-dev-tools libgl-dev qt6-tools-dev qt6-l10n-tools
libgtest-dev libgmock-dev libbenchmark-dev
libutf8proc-dev libexpat1-dev libxxhash-dev libminizip-dev locales
libmecab-dev mecab-ipadic-utf8 libstemmer-dev
clang-format clang libclang-rt-14-dev
fonts-ipafont-gothic fonts-dejavu-core
xvfb xauth xdotool xclip x11-utils imagemagick libxcb1-dev openbox
python3-pyatspi at-spi2-core dbus-daemon
qt6-translations-l10n fcitx5-frontend-qt6
qt6ct libqt6svg6
qt6-wayland weston
dpkg-dev file lintian appstream desktop-file-utils shared-mime-info
time
g++-mingw-w64-x86-64 wine wine64 googletest nsis
skkdic edict zip
"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case $status in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done
# The Windows build makes utf8proc and expat from their Debian source packages, fetched
# from the URIs of the machine's own apt sources.
here=$(cd "$(dirname "$0")" && pwd)
sources=/etc/apt/sources.list.d/glossik-sources
has_sources() {
    # Only the files apt reads, not *.disabled and the like.
    grep -qs -e '^Types:.*deb-src' -e '^[[:space:]]*deb-src' /etc/apt/sources.list \
        /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
has_sources || missing="$missing deb-src"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "setup: need root or sudo to install:$missing" >&2
    exit 1
fi
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
if ! has_sources; then
    deb822=$("$here/apt-src-entries.sh" deb822)
    one_line=$("$here/apt-src-entries.sh" one-line)
    if [ -z "$deb822$one_line" ]; then
        echo "setup: apt has no deb source to take deb-src entries from" >&2
        exit 1
    fi
    [ -z "$deb822" ] || printf '%s\n' "$deb822" | $as_root tee "$sources.sources" >/dev/null
    [ -z "$one_line" ] || printf '%s\n' "$one_line" | $as_root tee "$sources.list" >/dev/null
fi
missing=$(echo "$missing" | sed 's/ deb-src//')
$as_root apt-get update -qq
[ -z "$missing" ] && exit 0
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
