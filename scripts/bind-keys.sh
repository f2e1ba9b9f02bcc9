#!/bin/sh
# bind-keys.sh TEXT: binds TEXT's characters to spare keys of the X server
# in $DISPLAY, for good.
#
# xdotool types a character the keymap lacks by binding it to a spare key for
# the one press and unbinding it straight after; a client that reads the new
# keymap late then gets no character. Binding the text's characters before
# the program starts takes that race away.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
codes=$(printf %s "$1" | iconv -f UTF-8 -t UTF-32BE | od -An -v -tx1 | tr -d ' \n' |
    sed 's/......../& /g')
xkbcomp -xkb "$DISPLAY" "$tmp/keymap.xkb" 2>/dev/null
awk -v codes="$codes" '
    function hex(s, i, n) {
        for (i = 1; i <= length(s); i++)
            n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return n
    }
    BEGIN {
        for (i = split(codes, c, " "); i > 0; i--)
            if (hex(c[i]) >= 128 && !seen[c[i]]++) want[++n] = hex(c[i])
    }
    /^xkb_keycodes/ { section = "keycodes" }
    /^xkb_symbols/ { section = "symbols" }
    section == "keycodes" && $2 == "=" && $1 ~ /^<.*>;?$/ { code[$1] = $3 + 0 }
    section == "symbols" && $1 == "key" { used[$2] = 1 }
    section == "symbols" && /^};/ {
        for (k = 120; k <= 255 && n > 0; k++)
            for (name in code)
                if (code[name] == k && !(name in used) && n > 0)
                    printf "    key %s { [ U%X ] };\n", name, want[n--]
        section = ""
    }
    { print }' "$tmp/keymap.xkb" >"$tmp/keymap-bound.xkb"
xkbcomp -w0 "$tmp/keymap-bound.xkb" "$DISPLAY" 2>/dev/null
