#!/bin/sh
# glossik(1)'s OPTIONS against the launcher's --help: every option the help
# lists (and -platform, -display and -style, which it names among Qt's) is
# an item of the section, and every option the section names is one the
# launcher takes.
# Usage: window_man_test.sh PATH/TO/glossik PATH/TO/glossik.1
set -u
bin=$1 page=$2
passes=0 failures=0
pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

# The section's item lines (after each .TP), dashes unescaped.
items=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' | sed 's/\\-/-/g')
[ -n "$items" ] && pass || fail "no OPTIONS section with items in $page"

# An option is a word that begins with a dash after a blank, a bracket, a
# bar or a comma (not the "-up" of "look-up").
options() {
    grep -oE -- '(^|[][ (|,"])--?[a-z][a-z-]*' | sed 's/^[^-]*//' | sort -u
}

for option in $("$bin" --help | options); do
    if printf '%s\n' "$items" | grep -q -- "\(^\|[ \"]\)$option\([ \"]\|$\)"; then pass; else fail "OPTIONS lacks $option"; fi
done

# Each of the page's options taken by the launcher: followed by one that
# does not exist, it is the latter that is reported as unknown, before
# anything else happens. ("--" makes the next word the text.)
for option in $(printf '%s\n' "$items" | options); do
    case $option in
        --) continue ;;
        -platform | -display | -style) set -- "$option" x ;;
        *) set -- "$option" ;;
    esac
    message=$("$bin" "$@" --no-such-option 2>&1)
    if printf '%s\n' "$message" | grep -q -- 'unknown option --no-such-option'; then
        pass
    else
        fail "the page's $option is not taken: $message"
    fi
done

echo "glossik man page: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
