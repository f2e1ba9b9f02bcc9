#!/bin/sh
# The companion's command line as GNU tools read theirs: short options,
# bundles, abbreviated long options, values after = or in the next argument,
# -- and the mistakes, each a usage error of one line.
# Usage: cli_options_test.sh PROGRAM... (the companion, with an emulator
# before it where it needs one)
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passes=0 failures=0
pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

printf 'abc def\r\nABC alpha\r\n-x dash\r\n' >"$dir/word.txt"
printf 'x\ty\n' >"$dir/t.tsv"
printf 'k,v\n' >"$dir/c.txt" # no pair as a term file, one as CSV
printf 'q r\n' >"$dir/-x"
cd "$dir" || exit 2

# run EXPECTED-STATUS EXPECTED-STDOUT STDERR-PART NAME ARGUMENT...: with
# STDERR-PART empty, standard error must be too; otherwise it is one usage
# error that holds the part.
run() {
    want_status=$1 want_out=$2 want_err=$3 name=$4
    shift 4
    out=$("$@" 2>err </dev/null)
    status=$?
    if [ -z "$want_err" ]; then
        [ ! -s err ]
    else
        [ "$(wc -l <err)" -eq 1 ] && grep -qF -e "$want_err" err &&
            grep -q "^glossik-search: .* (try 'glossik-search --help')" err
    fi
    err_ok=$?
    if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ] && [ "$err_ok" = 0 ]; then
        pass
    else
        fail "$name: $*: status $status (want $want_status), stdout '$out' (want '$want_out'), stderr:"
        cat err
    fi
}

# name|status|stdout (printf escapes)|stderr part, none when empty|arguments
while IFS='|' read -r name status out err args; do
    case $name in '' | '#'*) continue ;; esac
    set -f
    # shellcheck disable=SC2086
    run "$status" "$(printf %b "$out")" "$err" "$name" "$@" $args
    set +f
done <<'EOF'
long-prefix|0|ABC\talpha||--prefix AB
short-prefix|0|ABC\talpha||-p AB
abbreviated-prefix|0|ABC\talpha||--pre AB
short-count|0|3||-c a
bundled-flags|0|1||-pc AB
bundled-flags-reversed|0|1||-cp AB
bundle-ending-in-value|0|1||-cf t.tsv x
bundle-with-attached-value|0|1||-cft.tsv x
attached-value|0|x\ty||-ft.tsv x
long-value-after-equals|0|x\ty||--file=t.tsv x
long-value-in-next|0|x\ty||--file t.tsv x
abbreviated-value-after-equals|0|x\ty||--fi=t.tsv x
abbreviated-value-in-next|0|k\tv||--form csv -f c.txt k
abbreviated-to-one-letter|0|k\tv||--e utf-8 --form=csv -f c.txt k
short-format|0|k\tv||-F csv -f c.txt k
format-left-to-the-name|0|k,v\t||-f c.txt k
short-encoding|1|||-e utf-16 abc
short-languages|0|3||-l ja,en -c a
short-raw|0|ABC\talpha||-r ABC
value-beginning-with-dash|0|q\tr||-f -x q
options-after-the-text|0|3||a -c
dash-dash|0|-x\tdash||-- -x
dash-dash-after-options|0|1||-c -- -x
option-after-dash-dash-is-text|2||more than one search text|-- a -c
second-dash-dash-is-text|1|||-- --
lone-dash-is-text|0|-x\tdash||-
ambiguous|2||option '--f' is ambiguous: --file, --format or --fold|--f x
ambiguous-fo|2||option '--fo' is ambiguous: --format or --fold|--fo csv x
ambiguous-with-value|2||option '--f' is ambiguous: --file, --format or --fold|--f=t.tsv x
ambiguous-after-text|2||is ambiguous|x --f t.tsv
missing-value-long|2||option '--file' needs a PATH|a --file
missing-value-short|2||option '-f' needs a PATH|a -f
missing-value-in-bundle|2||option '-f' needs a PATH|a -cf
missing-value-abbreviated|2||option '--encoding' needs cp932, utf-8, utf-16 or euc-jp|a --enc
missing-format|2||option '--format' needs plain, tab, csv, tbx or auto|a --format
missing-languages|2||option '-l' needs two languages, as ja,en|a -l
bad-value-short|2||unknown format 'xml'|-F xml a
bad-value-abbreviated|2||unknown encoding 'latin1'|--enco=latin1 a
bad-fold|2||unknown fold in 'kana,wide' (kana, width, case, long, small or all)|--fold kana,wide a
empty-fold|2||unknown fold in ''|--fold= a
missing-fold|2||option '--fold' needs a list of kana, width, case, long, small or all|a --fold
short-fold|0|2||-k case -c ABC
abbreviated-fold|0|2||--fol=case,width -c abc
bad-languages-short|2||option '--languages' needs two languages, as ja,en|-l ja a
unknown-long|2||unknown option '--frobnicate'|--frobnicate a
unknown-long-with-value|2||unknown option '--frob=1'|--frob=1 a
unknown-short|2||unknown option '-z'|-z a
unknown-short-in-bundle|2||unknown option '-z'|-cz a
dash-in-bundle|2||unknown option '-c--'|-c-- a
three-dashes|2||unknown option '---'|--- a
no-name|2||unknown option '--=x'|--=x a
unknown-before-help|2||unknown option '-z'|-h -z
no-value-allowed|2||option '--count' takes no value|--count=1 a
no-value-allowed-abbreviated|2||option '--count' takes no value|--cou= a
no-text|2||no search text given|-c
EOF

# A letter beyond ASCII is named with its whole argument, not cut in two.
run 2 "" "unknown option '-é'" non-ascii-letter "$@" -é a

# Help and version in their short and shortened forms; the first asked wins.
help=$("$@" --help)
version=$("$@" --version)
for args in -h --h --he -ch "-h -V" -hV "a b -h"; do
    # shellcheck disable=SC2086
    run 0 "$help" "" "help $args" "$@" $args
done
for args in -V --v --vers "-V --help" -Vh "-c -V"; do
    # shellcheck disable=SC2086
    run 0 "$version" "" "version $args" "$@" $args
done

# POSIXLY_CORRECT does not end the options at the text.
run 0 3 "" posixly-correct env POSIXLY_CORRECT=1 "$@" a -c

echo "options: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
