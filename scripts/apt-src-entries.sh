#!/bin/sh
# Prints a deb-src entry for each enabled deb entry of apt's own
# configuration, with its URIs, suites, components and options unchanged, so
# that source packages come from wherever this machine's binary ones do.
#   scripts/apt-src-entries.sh deb822|one-line [APT-FOLDER, default /etc/apt]
# deb822: the stanzas of sources.list.d/*.sources; one-line: the lines of
# sources.list and sources.list.d/*.list.
set -eu
form=${1:-}
apt=${2:-/etc/apt}

# Only the files apt reads: sources.list.d/*.sources and *.list, not
# *.disabled, *.save and the like.
files() {
    for f in "$@"; do
        [ -f "$f" ] && printf '%s\n' "$f"
    done
    return 0
}

case $form in
    deb822)
        files "$apt"/sources.list.d/*.sources | while IFS= read -r f; do cat "$f"; echo; done |
            awk '
                { sub(/\r$/, "") }
                function flush() {
                    if (deb && !disabled && text != "") {
                        printf "%s%s", sep, text
                        sep = "\n"
                    }
                    text = ""; deb = 0; disabled = 0
                }
                /^[ \t]*$/ { flush(); next }
                /^#/ { next }
                tolower($0) ~ /^types:/ {
                    n = split(substr($0, 7), types, /[ \t]+/)
                    for (i = 1; i <= n; i++) if (types[i] == "deb") deb = 1
                    text = text "Types: deb-src\n"
                    next
                }
                tolower($0) ~ /^enabled:[ \t]*(no|false)/ { disabled = 1 }
                { text = text $0 "\n" }
                END { flush() }'
        ;;
    one-line)
        files "$apt/sources.list" "$apt"/sources.list.d/*.list | while IFS= read -r f; do
            sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f"
        done
        ;;
    *)
        echo "usage: $0 deb822|one-line [APT-FOLDER]" >&2
        exit 2
        ;;
esac
