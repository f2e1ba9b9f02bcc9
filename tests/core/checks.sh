# The companion's shell tests' checks, sourced: a scratch folder in $dir
# (gone at the exit), and counts of what passed and failed.
# shellcheck shell=sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The companion's caches (terms in a text) are the test's own.
export XDG_CACHE_HOME="$dir/cache"
failures=0
passes=0

check() { # name expected-status expected-stdout command...
    name=$1 want_status=$2 want_out=$3
    shift 3
    out=$("$@" 2>"$dir/err")
    status=$?
    if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $name: status $status (want $want_status), stdout:"
        printf '%s\n' "$out"
        echo "want:"
        printf '%s\n' "$want_out"
        cat "$dir/err"
    fi
}
check_err() { # name pattern: the last command's stderr holds the pattern on one line
    if [ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "$2" "$dir/err"; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $1: stderr was:"
        cat "$dir/err"
    fi
}
