#!/bin/sh
# Exit codes, conversion, --raw and errors of the command-line companion.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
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

# 日本語 nihongo_Japanese / テスト tesuto_test / ABC alpha
printf '\223\372\226\173\214\352 \202\311\202\331\202\361\202\262_Japanese\r\n\203e\203X\203g tesuto_test\r\nABC alpha\r\nbad\203 x\377\r\n' >"$dir/word.txt"

cd "$dir" || exit 2
check utf8-hit 0 "$(printf '日本語\tにほんご Japanese')" "$bin" 日本
check ascii-two-hits 0 "$(printf 'テスト\ttesuto test')" "$bin" test
check count 0 3 "$bin" --count a
check no-hit 1 "" "$bin" zzz
check count-no-hit 1 0 "$bin" --count zzz
check prefix-ignores-case-of-second 0 "$(printf 'ABC\talpha')" "$bin" --prefix ALP
check prefix-first-exact 1 "" "$bin" --prefix abc
check fallback 0 "$(printf 'テスト\ttesuto test')" "$bin" testXYZW
check raw 0 "$(printf '\203e\203X\203g\ttesuto test')" "$bin" --raw "$(printf '\203X')"
check invalid-bytes-replaced 0 "$(printf 'bad\357\277\275\tx\357\277\275')" "$bin" bad
check file-option 0 "$(printf 'ABC\talpha')" "$bin" --file "$dir/word.txt" ABC
check file-equals 0 "$(printf 'ABC\talpha')" "$bin" --file="$dir/word.txt" ABC
check dash-dash 1 "" "$bin" -- --prefix
check help 0 "$("$bin" --help)" "$bin" --help
check version 0 "$("$bin" --version)" "$bin" --version
"$bin" --version | grep -q '^glossik-search [0-9]' && passes=$((passes + 1)) || { failures=$((failures + 1)); echo "FAIL version text"; }

check missing-file 2 "" "$bin" --file "$dir/none.txt" a
check_err missing-file-message "cannot open term file"
check folder 2 "" "$bin" --file "$dir" a
check_err folder-message "cannot open term file"
check empty-text 2 "" "$bin" ""
check_err empty-text-message "empty"
check no-text 2 "" "$bin"
check_err no-text-message "no search text"
check unknown-option 2 "" "$bin" --frobnicate a
check_err unknown-option-message "unknown option"
check two-texts 2 "" "$bin" a b
check unencodable 2 "" "$bin" "😀"
check_err unencodable-message "code page 932"

echo "cli: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
