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
# A character the code page cannot hold matches nothing, as in the window.
check outside-code-page 1 "" "$bin" "😀"
check not-utf8 2 "" "$bin" "$(printf 'a\377')"
check_err not-utf8-message "not valid UTF-8"
check c-locale-reads-utf8 0 "$(printf '日本語\tにほんご Japanese')" env LC_ALL=C "$bin" 日本

# Typed forms and characters stored under two codes: ≒ in JIS row 2 and NEC
# row 13, 髙 and ⅰ as NEC-selected and IBM extensions, ～ and が.
printf '\201\340 jis-nearly\r\n\207\220 nec-nearly\r\n\356\340 nec-taka\r\n\373\374 ibm-taka\r\n\356\357 nec-one\r\n\372\100 ibm-one\r\n\201\140 tilde\r\n\202\252 ga\r\n' >"$dir/twins.txt"
for mode in "" --prefix; do
    check "nearly-equal$mode" 0 "$(printf '≒\tjis-nearly\n≒\tnec-nearly')" "$bin" $mode --file twins.txt ≒
    check "taka$mode" 0 "$(printf '髙\tnec-taka\n髙\tibm-taka')" "$bin" $mode --file twins.txt 髙
    check "small-one$mode" 0 2 "$bin" $mode --count --file twins.txt ⅰ
    check "small-one-raw-nec$mode" 0 2 "$bin" $mode --count --raw --file twins.txt "$(printf '\356\357')"
    check "wave-dash$mode" 0 "$(printf '～\ttilde')" "$bin" $mode --file twins.txt 〜
    check "decomposed$mode" 0 "$(printf 'が\tga')" "$bin" $mode --file twins.txt "$(printf 'か\343\202\231')"
done

# Under a Japanese EUC-JP locale both sides are EUC-JP.
if mkdir -p "$dir/locale" && localedef -i ja_JP -f EUC-JP "$dir/locale/ja_JP.EUC-JP" >/dev/null 2>&1; then
    euc() { env LOCPATH="$dir/locale" LC_ALL=ja_JP.EUC-JP "$@"; }
    check euc-wave-dash 0 "$(printf '\241\301\ttilde')" euc "$bin" --file twins.txt "$(printf '\241\301')"
    check euc-taka 0 "$(printf '\217\364\373\tnec-taka\n\217\364\373\tibm-taka')" euc "$bin" --file twins.txt "$(printf '\217\364\373')"
    check euc-prefix 0 "$(printf '\244\254\tga')" euc "$bin" --prefix --file twins.txt "$(printf '\244\254')"
    check euc-through-lang 0 "$(printf '\241\301\ttilde')" env -u LC_ALL -u LC_CTYPE LOCPATH="$dir/locale" LANG=ja_JP.EUC-JP "$bin" --file twins.txt "$(printf '\241\301')"
    check euc-raw-untouched 0 "$(printf '\201\140\ttilde')" euc "$bin" --raw --file twins.txt "$(printf '\201\140')"
    check euc-invalid 2 "" euc "$bin" --file twins.txt "$(printf '\377')"
    check_err euc-invalid-message "not valid EUC-JP"
else
    echo "SKIP euc-jp: localedef cannot make ja_JP.EUC-JP here (install the locales package)"
fi

# Under a Shift_JIS locale both sides are the code page itself; a twin is
# written as the code Windows writes. localedef warns that Shift_JIS is not
# ASCII-compatible (0x5C is the yen sign) and makes the locale all the same.
localedef -c -i ja_JP -f SHIFT_JIS "$dir/locale/ja_JP.SJIS" >/dev/null 2>&1
if [ -d "$dir/locale/ja_JP.SJIS" ]; then
    sjis() { env LOCPATH="$dir/locale" LC_ALL=ja_JP.SJIS "$@"; }
    check sjis-taka 0 "$(printf '\373\374\tnec-taka\n\373\374\tibm-taka')" sjis "$bin" --file twins.txt "$(printf '\356\340')"
    check sjis-invalid 2 "" sjis "$bin" --file twins.txt "$(printf '\377')"
    check_err sjis-invalid-message "not valid SHIFT_JIS"
else
    echo "SKIP shift_jis: localedef cannot make ja_JP.SJIS here (install the locales package)"
fi

echo "cli: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
