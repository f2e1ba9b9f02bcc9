#!/bin/sh
# The package's relations against what its programs use: Depends holds the
# libraries every program and module of the package links (each library
# found on this machine must belong to a package Depends names), the
# plugins a window on X needs, and one Japanese face from a list of
# alternatives; what the window can do without is recommended, the
# clipboard tools suggested, and nothing the window never loads is pulled in.
#
# Usage: package_depends.sh BUILD-FOLDER
# Exit status: 0 all as it should be, 1 a relation is missing or wrong or
# the package could not be built, 2 bad usage, 77 skipped because cpack,
# dpkg or readelf is missing.
set -u
PATH=$PATH:/sbin:/usr/sbin

build=${1:-}
package_tools="dpkg-query readelf ldconfig"
. "$(dirname "$0")/lib.sh"

# The field's groups, one a line, without versions and architectures:
# "a | b (>= 1)" becomes "a | b".
groups() {
    dpkg-deb -f "$deb" "$1" | tr ',' '\n' |
        sed -e 's/([^)]*)//g' -e 's/:[a-z0-9]*//g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//' |
        grep -v '^$'
}
# Whether the field names the package alone (a hard relation, not one of
# alternatives).
names_alone() {
    groups "$1" | grep -qx "$2"
}
# Whether the field names the package at all, alone or among alternatives.
names() {
    groups "$1" | tr '|' '\n' | sed 's/ //g' | grep -qx "$2"
}
# The installed package that holds a file (usrmerge: /lib is /usr/lib).
owner() {
    for path in "$1" "/usr$1" "${1#/usr}"; do
        found=$(dpkg-query -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
    done
    return 1
}

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6 libstdc++6; do
    names_alone Depends "$library" || bad "Depends lacks $library: $depends"
done
# The analysers base forms load by name on their first use, which no link
# names for dpkg-shlibdeps to find.
if "$out/root/usr/bin/glossik-search" --version 2>/dev/null | grep -q '^base forms: MeCab'; then
    for library in libmecab2 libstemmer0d; do
        names_alone Depends "$library" || bad "Depends lacks $library, which base forms load: $depends"
    done
fi
# One face of Debian's Japanese ones, the form's own first; any other that
# Provides the virtual name does too.
if ! groups Depends | grep -qx 'fonts-ipafont-gothic | fonts-noto-cjk | .* | fonts-japanese-gothic'; then
    bad "Depends lacks the Japanese face's alternatives: $depends"
fi
# Nothing the window can start without.
for optional in qt6-qpa-plugins qt6-translations-l10n fcitx5-frontend-qt6 qt6-wayland wl-clipboard xclip; do
    names Depends "$optional" && bad "Depends names $optional, which the window starts without"
done
for wanted in fcitx5-frontend-qt6 qt6-translations-l10n qt6-wayland; do
    names_alone Recommends "$wanted" || bad "Recommends lacks $wanted: $(dpkg-deb -f "$deb" Recommends)"
done
for wanted in wl-clipboard xclip; do
    names_alone Suggests "$wanted" || bad "Suggests lacks $wanted: $(dpkg-deb -f "$deb" Suggests)"
done

# Every library any program or module links, as this machine resolves it,
# comes from a package in Depends; so do the X platform plugin and ibus's
# input-method plugin, which Qt loads without linking.
elves=$(find "$out/root" -type f -perm -u+x)
elves="$elves $(find "$out/root" -type f -name '*.so')"
checked=0
for elf in $(printf '%s\n' $elves | sort -u); do
    readelf -h "$elf" >/dev/null 2>&1 || continue
    for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldconfig -p | awk -v n="$soname" '$1 == n && /x86-64/ { print $NF; exit }')
        if [ -z "$path" ]; then
            bad "${elf#"$out/root"} needs $soname, which this machine lacks"
            continue
        fi
        package=$(owner "$path") || {
            bad "${elf#"$out/root"} needs $path, which no package holds"
            continue
        }
        names Depends "$package" || bad "${elf#"$out/root"} needs $soname from $package, not in Depends"
        checked=$((checked + 1))
    done
done
[ "$checked" -gt 0 ] || bad "found no linked library in the package"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null ||
    echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
for plugin in platforms/libqxcb.so platforminputcontexts/libibusplatforminputcontextplugin.so; do
    package=$(owner "$plugins/$plugin") || {
        bad "no package holds $plugins/$plugin"
        continue
    }
    names Depends "$package" || bad "$plugin comes with $package, not in Depends"
done

if [ "$status" -eq 0 ]; then
    echo "package: Depends covers every library linked ($checked links) and the X plugins; the rest recommended or suggested"
fi
exit "$status"
