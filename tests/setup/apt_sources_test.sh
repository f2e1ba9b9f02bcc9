#!/bin/bash
# scripts/apt-src-entries.sh on apt folders made here: each enabled deb entry
# becomes a deb-src one with its URIs and options as they stand, in both of
# apt's forms, and files apt does not read are left out. The set-up script
# itself names no host at all.
#
# Usage: apt_sources_test.sh SCRIPTS-FOLDER
set -u
scripts=${1:?usage: $0 SCRIPTS-FOLDER}
entries=$scripts/apt-src-entries.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0
check() { # NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    passed=$((passed + 1))
    echo "ok   - $1"
  else
    failed=$((failed + 1))
    echo "FAIL - $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /'
  fi
}

apt=$tmp/apt
mkdir -p "$apt/sources.list.d"
cat >"$apt/sources.list.d/main.sources" <<'SRC'
Types: deb
# a comment inside a stanza
URIs: http://apt.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://apt.example/off
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://apt.example/src-only
Suites: bookworm
Components: main
SRC
# No blank line at its end, lower-case field names, a key written inline.
printf '%s\n' 'types: deb deb-src' 'URIs: file:/srv/local' 'Suites: ./' \
  'Signed-By:' ' -----BEGIN PGP PUBLIC KEY BLOCK-----' ' .' ' mQINBGPL' \
  ' -----END PGP PUBLIC KEY BLOCK-----' >"$apt/sources.list.d/local.sources"
printf 'Types: deb\nURIs: http://apt.example/disabled\nSuites: x\nComponents: main\n' \
  >"$apt/sources.list.d/other.sources.disabled"
# Written on another system, with CR LF line ends.
printf 'Types: deb\r\nURIs: http://apt.example/crlf\r\nSuites: bookworm\r\nComponents: main\r\n' \
  >"$apt/sources.list.d/written-elsewhere.sources"
cat >"$apt/sources.list" <<'SRC'
# deb http://apt.example/commented bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://apt.example/debian bookworm main
  deb	http://apt.example/tabbed bookworm-security main
deb-src http://apt.example/already bookworm main
debian-not-a-type http://apt.example/x bookworm main
SRC
echo 'deb cdrom:[Debian 12]/ bookworm main' >"$apt/sources.list.d/disc.list"
echo 'deb http://apt.example/saved bookworm main' >"$apt/sources.list.d/disc.list.save"

check "deb822 stanzas" "Types: deb-src
URIs: file:/srv/local
Suites: ./
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://apt.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://apt.example/crlf
Suites: bookworm
Components: main" "$("$entries" deb822 "$apt")"
check "one-line entries" "deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://apt.example/debian bookworm main
deb-src	http://apt.example/tabbed bookworm-security main
deb-src cdrom:[Debian 12]/ bookworm main" "$("$entries" one-line "$apt")"

mkdir -p "$tmp/empty"
check "no configuration, no entry" "" "$("$entries" deb822 "$tmp/empty")$("$entries" one-line "$tmp/empty")"
"$entries" nonsense "$apt" >/dev/null 2>&1
check "a bad form is refused" 2 $?

# Which mirror to use is the machine's choice, never the script's.
check "the set-up scripts name no host" "" "$(grep -n '[a-z]://' "$scripts/setup.sh" "$entries")"

echo "apt sources: $passed passed, $failed failed"
((failed == 0))
