#!/bin/sh
# Every program and module of a build folder, and of an install made from
# it, must find its libraries in absolute folders or beside itself only: an
# empty entry in RPATH or RUNPATH means the working folder, and a relative one
# a folder under it, so a library planted where the program is started from
# would be loaded.
#
# Then the programs, and the companion reading a TBX file, are started with
# the loader telling where it looks (LD_DEBUG=libs): never by a relative
# name, which would be the working folder.
#
# Usage: runpath_check.sh BUILD-FOLDER PLANTED
# PLANTED is a program built with bad entries on purpose, which both checks
# must reject, so that a check that never looks cannot pass.
# Exit status: 0 clean, 1 a bad entry or no program found, 2 bad usage.
set -u

build=${1:-}
planted=${2:-}
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$planted" ]; then
    echo "usage: $0 BUILD-FOLDER PLANTED" >&2
    exit 2
fi
build=$(cd "$build" && pwd)
planted=$(cd "$(dirname "$planted")" && pwd)/$(basename "$planted")

# bad_entries FILE: prints each entry of FILE's RPATH and RUNPATH that is
# empty or relative; $ORIGIN is the file's own folder, which is fine.
bad_entries() {
    readelf -d "$1" 2>/dev/null |
        sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p' |
        awk -F: '{ for (i = 1; i <= NF; i++) if ($i !~ /^(\/|\$ORIGIN|\$\{ORIGIN\})/) printf "[%s] ", $i }'
}

is_elf() {
    [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ')" = "177ELF" ]
}

status=0
if [ -z "$(bad_entries "$planted")" ]; then
    echo "runpath: the planted program's empty and relative entries went unseen: $(readelf -d "$planted" | grep PATH)"
    status=1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cmake --install "$build" --prefix "$out/usr" >"$out/install.log" 2>&1; then
    echo "runpath: cmake --install failed:"
    sed 's/^/    /' "$out/install.log"
    exit 1
fi

planted_dir=$(dirname "$planted")
for dir in "$build" "$out/usr"; do
    # CMakeFiles holds the compiler checks' programs, not ours.
    find "$dir" -path "$planted_dir" -prune -o -path '*/CMakeFiles' -prune -o \
        -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print
done >"$out/files"
checked=0
while IFS= read -r file; do
    is_elf "$file" || continue
    checked=$((checked + 1))
    bad=$(bad_entries "$file")
    if [ -n "$bad" ]; then
        echo "runpath: $file: empty or relative entries $bad"
        status=1
    fi
done <"$out/files"
# The programs and modules a user runs must have been among them.
for must in "$build/ui/glossik" "$build/cli/glossik-search" "$out/usr/bin/glossik" \
    "$out/usr/bin/glossik-search" "$out/usr/libexec/glossik/libglossik-window.so"; do
    if [ ! -f "$must" ]; then
        echo "runpath: ${must#"$out"/} was not built or installed"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "runpath: $checked programs and modules, none with an empty or relative entry"

# A folder of its own as the working folder, with a TBX file for the
# companion to read.
shared=$out/shared
mkdir "$shared"
printf '<?xml version="1.0"?>\n<tbx type="TBX-Basic" xml:lang="en"><text><body></body></text></tbx>\n' \
    >"$shared/g.tbx"
# looks_nearby COMMAND...: whether the loader tried a library by a relative
# name while COMMAND ran there.
looks_nearby() {
    (cd "$shared" && LD_DEBUG=libs QT_QPA_PLATFORM=offscreen "$@" 2>&1 >/dev/null) |
        grep -q 'trying file=[^/]'
}
if ! looks_nearby "$planted"; then
    echo "runpath: the planted program's loader was not seen looking in the working folder"
    status=1
fi
for program in "$build/ui/glossik" "$build/cli/glossik-search" "$out/usr/bin/glossik" \
    "$out/usr/bin/glossik-search"; do
    for args in --version "--file g.tbx word"; do
        case $program:$args in *glossik:--file*) continue ;; esac
        # shellcheck disable=SC2086
        if looks_nearby "$program" $args; then
            echo "runpath: $program $args looks for libraries in the working folder"
            status=1
        fi
    done
done
exit "$status"
