#!/bin/sh
# Exit codes, conversion, --raw, control marks on a terminal and errors of the
# command-line companion.
set -u
bin=$1
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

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

# Glossaries of other forms, several at once: hits glossary after glossary,
# a third column for a comment, a missing one reported without hiding the
# others' hits, --format over the name.
printf '# Glossary in tab-separated format\nspreadsheet software\t表計算ソフト\tIT term\nfile\tファイル\n' >tab.txt
printf 'source,target,note\n"a, b","x ""y""",c\nfile,"文\n書",\n' >g.csv
printf '<?xml version="1.0"?><martif xml:lang="en"><text><body><termEntry><descrip type="definition">stored data</descrip><langSet xml:lang="en"><tig><term>file</term></tig></langSet><langSet xml:lang="ja"><tig><term>ファイル</term></tig></langSet></termEntry></body></text></martif>' >g.tbx
check several 0 "$(printf 'file\tファイル\nfile\t文 書')" "$bin" --file tab.txt --file g.csv --file word.txt -- 'file'
check several-in-order 0 "$(printf '日本語\tにほんご Japanese\nテスト\ttesuto test\nspreadsheet software\t表計算ソフト\tIT term\nfile\tファイル')" "$bin" --file word.txt --file tab.txt e
check comment-column 0 "$(printf 'spreadsheet software\t表計算ソフト\tIT term')" "$bin" --file tab.txt soft
check csv-quotes 0 "$(printf 'a, b\tx "y"\tc')" "$bin" --file g.csv '"y"'
check tab-format-forced 0 "$(printf 'software\t表計算ソフト')" "$bin" --format plain --file tab.txt 表計算
check missing-among-several 2 "$(printf 'file\tファイル')" "$bin" --file missing.tsv --file tab.txt --prefix fi
check_err missing-named "cannot open term file 'missing.tsv'"
check count-several 0 2 "$bin" --count --file tab.txt --file g.csv --file word.txt file
check bad-format 2 "" "$bin" --format xml x
# The fallback over several files: a shorter text only when no file found
# anything with the longer one.
printf 'abcdefgh\tone\n' >a.tsv
printf 'abcdefXYZ\ttwo\n' >b.tsv
printf 'abcd\tthree\n' >c.tsv
check fallback-exact-in-one 0 "$(printf 'abcdefXYZ\ttwo')" "$bin" --file a.tsv --file b.tsv --file c.tsv abcdefXYZ
check fallback-same-step 0 "$(printf 'abcdefgh\tone\nabcdefXYZ\ttwo')" "$bin" --file a.tsv --file b.tsv --file c.tsv abcdefQQ
check fallback-last-step 0 "$(printf 'abcdefgh\tone\nabcdefXYZ\ttwo\nabcd\tthree')" "$bin" --file a.tsv --file b.tsv --file c.tsv abcdQQ
# TBX is read by the core itself, in every build.
check tbx 0 "$(printf 'file\tファイル\tstored data')" "$bin" --file g.tbx file
check tbx-languages 0 "$(printf 'ファイル\tfile\tstored data')" "$bin" --languages ja,en --file g.tbx file
check tbx-stdin 0 "$(printf 'file\tファイル\tstored data')" sh -c "\"$bin\" --format tbx --file - file <g.tbx"
check bad-languages 2 "" "$bin" --languages ja x
# A CSV over 100 MB whose quote never closes is one field: no row, no hang.
{ printf 'a,b\n"'; head -c 110000000 /dev/zero | tr '\0' 'x'; } >open.csv
check unclosed-quote 0 "$(printf 'a\tb')" timeout 60 "$bin" --file open.csv a
rm -f open.csv
# A tab-separated line of 10,000 columns.
{ printf 'wide\tone\tnote'; i=0; while [ $i -lt 10000 ]; do printf '\tx'; i=$((i + 1)); done; printf '\n'; } >wide.tsv
check ten-thousand-columns 0 "$(printf 'wide\tone\tnote')" "$bin" --file wide.tsv wide
# A zero byte ends a tab-separated field's text, as it ends a term file's: a
# hole in a sparse file (handed on as one zero byte, whatever its length)
# shows as a pipe shows it.
printf 'abc' >hole.tsv
dd if=/dev/null of=hole.tsv bs=1 seek=1048576 2>/dev/null
printf 'def\tx\n' >>hole.tsv
check sparse-field-bytes 0 "$(printf 'abc\tx')" "$bin" --file hole.tsv abc
check sparse-field-bytes-stdin 0 "$(printf 'abc\tx')" sh -c '"$1" --format tab --file - abc <hole.tsv' sh "$bin"
check sparse-field-bytes-pipe 0 "$(printf 'abc\tx')" sh -c 'cat hole.tsv | "$1" --format tab --file - abc' sh "$bin"
check zero-ends-field 1 "" "$bin" --file hole.tsv def
rm -f hole.tsv
# Ctrl-Z ends a tab-separated or CSV glossary's text as it ends a term file's:
# what follows is not searched, so no line after it is shown in an encoding
# judged without it.
printf 'abc\tdef\n\032\n\343\201\202\tjkl\n' >ctrlz.tsv
printf 'abc,def\n\032\n\343\201\202,jkl\n' >ctrlz.csv
printf 'abc def\n\032\n\343\201\202 jkl\n' >ctrlz.txt
check ctrl-z-term-file 1 "" "$bin" --file ctrlz.txt jkl
check ctrl-z-tab 1 "" "$bin" --file ctrlz.tsv jkl
check ctrl-z-tab-pipe 1 "" sh -c '"$1" --format tab --file - jkl <ctrlz.tsv' sh "$bin"
check ctrl-z-csv 1 "" "$bin" --file ctrlz.csv jkl

# The same glossary in UTF-8 (with and without a mark) and UTF-16 gives the
# same lines, from a file and from a pipe; --raw passes bytes of the file's
# encoding; --encoding forces one.
iconv -f CP932 -t UTF-8 word.txt >word8.txt 2>/dev/null || printf '\346\227\245\346\234\254\350\252\236 \343\201\253\343\201\273\343\202\223\343\201\224_Japanese\r\n\343\203\206\343\202\271\343\203\210 tesuto_test\r\nABC alpha\r\n' >word8.txt
{ printf '\357\273\277'; cat word8.txt; } >word8bom.txt
iconv -f UTF-8 -t UTF-16 word8.txt >word16.txt 2>/dev/null
for f in word8.txt word8bom.txt word16.txt; do
    for text in 日本 test testXYZW; do
        check "$f-$text" 0 "$("$bin" --file word.txt "$text")" "$bin" --file "$f" "$text"
        check "$f-$text-pipe" 0 "$("$bin" --file word.txt "$text")" sh -c "cat $f | \"\$0\" --file - $text" "$bin"
    done
    check "$f-prefix" 0 "$("$bin" --file word.txt --prefix ALP)" "$bin" --file "$f" --prefix ALP
done
check utf8-raw 0 "$(printf '\343\203\206\343\202\271\343\203\210\ttesuto test')" "$bin" --raw --file word8.txt "$(printf '\343\202\271')"
check utf8-forced-cp932 1 "" "$bin" --encoding cp932 --file word8.txt 日本
check cp932-forced-utf8 1 "" "$bin" --encoding=utf-8 --file word.txt 日本
check bad-encoding 2 "" "$bin" --encoding latin1 x
check_err bad-encoding-message "unknown encoding 'latin1'"
printf 'x \360\237\230\200\n' >emoji.txt
check emoji 0 "$(printf 'x\t\360\237\230\200')" "$bin" --file emoji.txt 😀
printf '\377\376' >mark-only.txt
check mark-only 1 "" "$bin" --file mark-only.txt x
check version 0 "$("$bin" --version)" "$bin" --version
# The order of the options changes nothing: a wrong option is an error
# wherever it stands, and --help or --version need no search text.
for args in "--version --bogus" "--bogus --version" "--help --bogus a" "a --bogus --help"; do
    # shellcheck disable=SC2086
    check "order-$args" 2 "" "$bin" $args
done
for args in "--version a b" "a b --version" "--count --version" "--version --count"; do
    # shellcheck disable=SC2086
    check "order-$args" 0 "$("$bin" --version)" "$bin" $args
done
check order-help-after-text 0 "$("$bin" --help)" "$bin" a --help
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

# --- Input that is not a regular file, output that refuses bytes, huge input ---

# shell_case name expected-status expected-stdout stderr-pattern script: runs the
# script with sh, $bin and $dir set; the pattern "" means stderr must be empty.
shell_case() {
    name=$1 want_status=$2 want_out=$3 want_err=$4 script=$5
    out=$(bin=$bin dir=$dir sh -c "$script" 2>"$dir/err")
    status=$?
    if [ -z "$want_err" ]; then
        err_ok=$([ -s "$dir/err" ] && echo no || echo yes)
    else
        err_ok=$(grep -q "$want_err" "$dir/err" && [ "$(wc -l <"$dir/err")" -eq 1 ] && echo yes || echo no)
    fi
    if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ] && [ "$err_ok" = yes ]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $name: status $status (want $want_status), stdout:"
        printf '%s\n' "$out" | head -c 300
        echo "want: $want_out"
        echo "stderr (want '${want_err:-nothing}'):"
        head -c 300 "$dir/err"
    fi
}

abc='printf "abc def\nabcdefgh x\nabcdXX y\n"'
mkfifo "$dir/fifo"
# Pipes, FIFOs and standard input are read once, into a copy that is searched
# as a file; the fallback's shorter texts find their hits in it.
shell_case pipe-dev-stdin 0 "$(printf 'abc\tdef\nabcdefgh\tx')" "" "$abc | \$bin --file /dev/stdin def"
shell_case pipe-dash 0 "$(printf 'abcdefgh\tx')" "" "$abc | \$bin --file - abcdefgh"
shell_case pipe-count 0 3 "" "$abc | \$bin --file - --count abc"
shell_case pipe-fallback-6 0 "$(printf 'abcdefgh\tx')" "" "$abc | \$bin --file - abcdefQQ"
shell_case pipe-fallback-4-mixed 0 "$(printf 'abcdefgh\tx\nabcdXX\ty')" "" "$abc | \$bin --file - abcdXYZW"
shell_case pipe-no-hit 1 "" "" "$abc | \$bin --file - zzzzzzzz"
shell_case fifo 0 "$(printf 'abcdefgh\tx')" "" "$abc >\"\$dir/fifo\" & \$bin --file \"\$dir/fifo\" abcdefQQ"
# Among several files a FIFO takes its own steps, as standard input does: a
# second round would open it again and wait for a writer that has gone.
printf 'abcdZZ z\n' >"$dir/other.txt"
shell_case fifo-among-files 0 "$(printf 'abcdefgh\tx\nabcdZZ\tz')" "" \
    "$abc >\"\$dir/fifo\" & timeout 20 \$bin --file \"\$dir/fifo\" --file \"\$dir/other.txt\" abcdefQQ"
shell_case process-substitution 0 "$(printf 'abcdXX\ty')" "" \
    "bash -c '\$bin --file <($abc) XX'"
shell_case stdin-regular-file 0 "$(printf 'テスト\ttesuto test')" "" "\$bin --file - testXYZW <\"\$dir/word.txt\""
shell_case stdin-closed 2 "" "cannot read term file standard input" "\$bin --file - a <&-"
shell_case dev-stdin-closed 2 "" "cannot open term file '/dev/stdin'" "\$bin --file /dev/stdin a <&-"
printf 'dash entry\n' >"$dir/-"
shell_case file-named-dash 0 "$(printf 'dash\tentry')" "" "cd \"\$dir\" && \$bin --file ./- dash </dev/null"
shell_case dash-is-stdin 1 "" "" "cd \"\$dir\" && \$bin --file - dash </dev/null"
shell_case folder-as-stdin 2 "" "cannot read term file standard input" "\$bin --file - a <\"\$dir\""

# Errors on the way in are errors, not a search that found nothing.
shell_case read-error 2 "" "cannot read term file '/proc/self/mem': Input/output error" \
    "\$bin --file /proc/self/mem a"
# A pipe's copy goes to a scratch file, or stays in memory where none can be
# made.
shell_case few-held-hits-need-no-scratch 0 "$(printf 'abcdefgh\tx')" "" \
    "$abc | TMPDIR=/nonexistent/glossik \$bin --file - abcdefQQ"
# Without a place for a scratch file the copy stays in memory, up to a bound.
shell_case no-scratch-place 0 500000 "" \
    "(yes abcdef1_x | head -n 1000000) | TMPDIR=/nonexistent/glossik \$bin --file - abcdefQQ >\"\$dir/out\" && wc -l <\"\$dir/out\""
shell_case no-scratch-needed 0 "$(printf 'abcdefgh\tx')" "" \
    "$abc | TMPDIR=/nonexistent/glossik \$bin --file - abcdefgh"
# A regular file whose first bytes are ASCII has its encoding decided by a
# check of the whole text before the search, which needs no scratch file:
# every hit comes out once (the bad byte comes just after the last).
yes 'ab cd_e' | head -n 1500000 >"$dir/held.txt"
printf '\377 x\n' >>"$dir/held.txt"
yes 'ab cd_eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee' | head -n 1500000 >"$dir/held-wide.txt"
printf '\377 x\n' >>"$dir/held-wide.txt"
for held in held held-wide; do
    shell_case "regular-$held-hits-no-scratch" 0 1500000 "" \
        "TMPDIR=/nonexistent/glossik \$bin --file \"\$dir/$held.txt\" ab >\"\$dir/out\" && wc -l <\"\$dir/out\""
    shell_case "regular-$held-hits-no-scratch-prefix" 0 1500000 "" \
        "TMPDIR=/nonexistent/glossik \$bin --prefix --file \"\$dir/$held.txt\" ab >\"\$dir/out\" && wc -l <\"\$dir/out\""
done
shell_case regular-held-hits-count-no-scratch 0 1500000 "" \
    "TMPDIR=/nonexistent/glossik \$bin --count --file \"\$dir/held.txt\" ab"
# A UTF-16 file is turned into UTF-8 in a scratch file; without one, as it is
# read, and the answer is the same.
iconv -f UTF-8 -t UTF-16 "$dir/word8.txt" >"$dir/word16.txt"
shell_case utf16-no-scratch 0 "$("$bin" --file "$dir/word8.txt" test)" "" \
    "TMPDIR=/nonexistent/glossik \$bin --file \"\$dir/word16.txt\" test"
shell_case utf16-no-scratch-forced 0 "$("$bin" --file "$dir/word8.txt" test)" "" \
    "TMPDIR=/nonexistent/glossik \$bin --encoding utf-16 --file - test <\"\$dir/word16.txt\""
shell_case utf16-no-scratch-fallback 0 "$("$bin" --file "$dir/word8.txt" testXYZW)" "" \
    "TMPDIR=/nonexistent/glossik \$bin --file \"\$dir/word16.txt\" testXYZW"
# A pipe is judged as it is copied, with a scratch file or without one (then
# on its first 64 MiB).
shell_case pipe-utf8-late-no-scratch 0 "$(printf '日本\tnihon')" "" \
    "{ yes 'abc def' | head -n 1200000; printf '日本 nihon\\n'; } | TMPDIR=/nonexistent/glossik \$bin --file - 日本"
# A long field of a pipe is read once, in time linear in its length, whatever
# TMPDIR is; counting keeps none of it.
long32="{ head -c 33554432 /dev/zero | tr '\\0' x; printf ' abc\\nabc def\\n'; }"
shell_case long-field-pipe-count-no-scratch 0 1 "" \
    "$long32 | TMPDIR=/nonexistent/glossik timeout 20 \$bin --count --file - def"
long16="{ head -c 16777216 /dev/zero | tr '\\0' x; printf ' abc\\nabc def\\n'; }"
shell_case long-field-pipe-no-scratch-shown 0 2 "" \
    "$long16 | TMPDIR=/nonexistent/glossik timeout 20 \$bin --file - abc | wc -l"
# Without a scratch file a pipe's copy is held in memory only up to 64 MiB;
# past it the rest is searched as it streams by: an entry there that is no
# hit costs no more memory than that, however long it is.
long400="{ head -c 400000000 /dev/zero | tr '\\0' x; printf ' abc\\nabc def\\n'; }"
if sh -c 'ulimit -v 300000 && "$1" --version' probe "$bin" >/dev/null 2>&1; then
    shell_case long-field-pipe-no-scratch-bounded 0 "$(printf 'abc\tdef')" "" \
        "$long400 | (ulimit -v 300000 && TMPDIR=/nonexistent/glossik \$bin --file - def)"
else
    echo "skip long-field-pipe-no-scratch-bounded: the build cannot run under ulimit -v (a sanitizer build?)"
fi
mkdir "$dir/small"
if unshare -m sh -c "mount -t tmpfs -o size=64k tmpfs '$dir/small'" 2>/dev/null; then
    # A full scratch file system: what would not fit stays in memory.
    full="unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"\$dir/small\" && TMPDIR=\"\$dir/small\""
    shell_case scratch-disk-full 0 500000 "" \
        "$full; export TMPDIR; (yes abcdef1_x | head -n 1000000) | \$bin --file - abcdefQQ | wc -l'"
    shell_case scratch-disk-full-long-entry 0 "$(printf 'abc')" "" \
        "$full; export TMPDIR; { head -c 1000000 /dev/zero | tr \"\\\\0\" x; echo \" abc\"; } | \$bin --file - abc | cut -f 2'"
    shell_case scratch-disk-full-held-hits 0 1500000 "" \
        "$full; export TMPDIR; \$bin --file \"\$dir/held-wide.txt\" ab | wc -l'"
    shell_case scratch-disk-full-pipe-count 0 1000000 "" \
        "$full; export TMPDIR; yes ab | head -n 2000000 | \$bin --count --file - ab'"
    # A UTF-16 file whose UTF-8 copy does not fit: what went out comes back
    # and the rest of the copy stays in memory.
    for i in $(seq 3000); do cat "$dir/word8.txt"; done | iconv -f UTF-8 -t UTF-16 >"$dir/big16.txt"
    shell_case scratch-disk-full-utf16 0 3000 "" \
        "$full; export TMPDIR; \$bin --count --file \"\$dir/big16.txt\" test'"
    shell_case scratch-disk-full-utf16-pipe 0 3000 "" \
        "$full; export TMPDIR; \$bin --count --file - test <\"\$dir/big16.txt\"'"
    # The hits of the 3000 copies: one search's, 3000 times (3000 runs of
    # the program would cost a minute under the sanitizers).
    one_copy=$("$bin" --file "$dir/word8.txt" test)
    shell_case scratch-disk-full-utf16-hits 0 "$(for i in $(seq 3000); do printf '%s\n' "$one_copy"; done)" "" \
        "$full; export TMPDIR; \$bin --file \"\$dir/big16.txt\" test'"
else
    echo "skip scratch-disk-full: no private mount namespace for a small tmpfs (needs root)"
fi
# A tab-separated pipe's copy, too: without a scratch file it is held in
# memory up to 64 MiB, and past that the search says why it stops.
tabs="yes 'abc	def' | head -c"
shell_case tab-pipe-no-scratch 0 1250000 "" \
    "$tabs 10000000 | TMPDIR=/nonexistent/glossik \$bin --format tab --count --file - abc"
shell_case tab-pipe-past-memory 2 0 "cannot write the search's scratch file in /nonexistent/glossik" \
    "$tabs 100000000 | TMPDIR=/nonexistent/glossik \$bin --format tab --count --file - abc"
shell_case count-needs-no-scratch 0 1 "" \
    "$abc | TMPDIR=/nonexistent/glossik \$bin --count --file - abcdefQQ"
# Hits appended to the term file itself would be found again without end.
cp "$dir/word.txt" "$dir/same.txt"
shell_case output-is-input 2 "" "is also the output" "\$bin --file \"\$dir/same.txt\" a >>\"\$dir/same.txt\""
shell_case output-is-stdin 2 "" "is also the output" "\$bin --file - a <\"\$dir/same.txt\" >>\"\$dir/same.txt\""
shell_case count-into-input 0 "3" "" "\$bin --file \"\$dir/same.txt\" --count a >>\"\$dir/same.txt\" && tail -n 1 \"\$dir/same.txt\""

# Output that is lost is an error, never success; the last line of 64 KiB and
# more once went past the buffer unchecked.
awk 'BEGIN { s = "long"; for (i = 0; i < 70000; i++) s = s "x"; print s, "tail" }' >"$dir/long.txt"
awk 'BEGIN { for (i = 0; i < 200000; i++) print "many" i, "hit" }' >"$dir/many.txt"
shell_case full-short 2 "" "cannot write the results: No space left" "\$bin --file \"\$dir/word.txt\" ABC >/dev/full"
shell_case full-long-line 2 "" "cannot write the results: No space left" "\$bin --file \"\$dir/long.txt\" tail >/dev/full"
shell_case full-count 2 "" "cannot write the results: No space left" "\$bin --file \"\$dir/word.txt\" --count a >/dev/full"
shell_case full-help 2 "" "cannot write the results: No space left" "\$bin --help >/dev/full"
shell_case full-version 2 "" "cannot write the results: No space left" "\$bin --version >/dev/full"
shell_case full-no-hit 1 "" "" "\$bin --file \"\$dir/word.txt\" zzz >/dev/full"
shell_case closed-out 2 "" "cannot write the results: Bad file descriptor" "\$bin --file \"\$dir/long.txt\" tail >&-"
shell_case closed-out-help 2 "" "cannot write the results: Bad file descriptor" "\$bin --help >&-"
shell_case closed-out-count-pipe 2 "" "cannot write the results: Bad file descriptor" \
    "cat \"\$dir/many.txt\" | \$bin --file - --count hit >&-"
# A reader that stops early ends the search quietly, as it does grep; with
# SIGPIPE ignored the broken pipe is an error like any other.
shell_case sigpipe 141 "many0	hit" "" \
    "{ \$bin --file \"\$dir/many.txt\" hit; echo \$? >\"\$dir/status\"; } | head -1; exit \$(cat \"\$dir/status\")"
shell_case sigpipe-ignored 2 "many0	hit" "cannot write the results: Broken pipe" \
    "trap '' PIPE; { \$bin --file \"\$dir/many.txt\" hit; echo \$? >\"\$dir/status\"; } | head -1; exit \$(cat \"\$dir/status\")"
shell_case closed-err 2 "" "" "\$bin --file \"\$dir/long.txt\" tail >/dev/full 2>&-"

# Memory stays bounded: zero bytes, runs of separators and the bytes after a
# zero byte stream by under a limit far below the input; a field that must be
# kept and does not fit ends with a message, never an abort.
limit=65536 # KiB of address space
if sh -c 'ulimit -v "$1" && "$2" --version' probe "$limit" "$bin" >/dev/null 2>&1; then
    lim="ulimit -v $limit &&"
    zeros='head -c 200000000 /dev/zero'
    shell_case zeros-pipe 1 0 "" "$zeros | ($lim \$bin --file - --count a)"
    shell_case cut-field-pipe 0 "$(printf 'ab\tcd')" "" \
        "{ printf 'ab\\0'; $zeros | tr '\\0' x; printf ' cd\\n'; } | ($lim \$bin --file - ab)"
    shell_case separator-run-pipe 0 "$(printf 'a\tb')" "" \
        "{ printf 'a'; $zeros | tr '\\0' ' '; printf 'b\\n'; } | ($lim \$bin --file - a)"
    # A tab-separated pipe is copied to a scratch file, not held in memory.
    shell_case tab-pipe-bounded 0 25000000 "" "$tabs 200000000 | ($lim \$bin --format tab --count --file - abc)"
    # A pipe's long entry waits in the scratch copy, not in memory; one that
    # is shown has to be in memory after all, and without a scratch file the
    # copy in memory does not fit.
    long_pipe="{ $zeros | tr '\\0' x; printf ' x_y\\nabc def\\nq \\n'; }"
    shell_case long-field-pipe 0 "$(printf 'abc\tdef')" "" "$long_pipe | ($lim \$bin --file - abc)"
    shell_case long-field-pipe-count 0 1 "" "$long_pipe | ($lim \$bin --file - --count 'x y')"
    shell_case long-field-pipe-fallback 0 1 "" "$long_pipe | ($lim \$bin --file - --count xxxxQQQQ)"
    shell_case long-field-pipe-shown 2 "" "out of memory" "$long_pipe | ($lim \$bin --file - 'x y')"
    shell_case long-field-pipe-no-scratch 2 "" "out of memory" \
        "$long_pipe | ($lim TMPDIR=/nonexistent/glossik \$bin --file - abc)"
    # A regular file's long fields are judged as they stream by and not held,
    # unless they are shown.
    $zeros | tr '\0' x >"$dir/longfield.txt"
    printf ' x_y\nabc def\nq \n' >>"$dir/longfield.txt"
    shell_case long-field-file 0 "$(printf 'abc\tdef')" "" "$lim \$bin --file \"\$dir/longfield.txt\" abc"
    shell_case long-field-file-prefix 0 "$(printf 'abc\tdef')" "" "$lim \$bin --prefix --file \"\$dir/longfield.txt\" ab"
    shell_case long-field-file-count 0 1 "" "$lim \$bin --count --file \"\$dir/longfield.txt\" y"
    shell_case long-field-shown 2 "" "out of memory" "$lim \$bin --file \"\$dir/longfield.txt\" 'x y'"
    rm -f "$dir/longfield.txt"
    shell_case dev-zero-endless 124 "" "" "$lim timeout 2 \$bin --file /dev/zero a"
    shell_case pagemap 124 "" "" "$lim timeout 2 \$bin --file /proc/self/pagemap a"
    if truncate -s 100G "$dir/sparse" 2>/dev/null; then
        printf '\nx a_b\n' | dd of="$dir/sparse" bs=1 seek=50000000000 conv=notrunc 2>/dev/null
        shell_case sparse-100g 0 "$(printf '\tx')" "" "$lim timeout 60 \$bin --file \"\$dir/sparse\" x"
        rm -f "$dir/sparse"
    else
        echo "skip sparse-100g: this file system makes no 100 GB sparse file"
    fi
else
    echo "skip memory cases: the build cannot run under ulimit -v (a sanitizer build?)"
fi

# On a terminal a field's control characters are marks (caret notation); to
# a pipe, and with --raw, they are the file's bytes. The terminal is a
# pseudo-terminal that script(1) opens.
printf 'esc \033[31mred_\033]0;title\007x\r\nc1 \302\233\302\2062J\177\r\n' >"$dir/controls.txt"
# Bidirectional and zero-width characters: U+202E, U+2066, U+2069, U+200B,
# U+200D, U+FEFF, U+2028, U+2029, and a kana that stays.
printf 'bidi abc\342\200\256fed\342\201\246x\342\201\251_\342\200\213\342\200\215\357\273\277\342\200\250\342\200\251\343\201\202\r\n' \
    >>"$dir/controls.txt"
printf 'esc \033[31mred\r\nc1 \2332J\177\r\n' >"$dir/controls-cp932.txt"
on_tty() { # name expected-output command-line (run by sh on a pseudo-terminal)
    out=$(script -qec "$3" /dev/null </dev/null 2>"$dir/err" | tr -d '\r')
    if [ "$out" = "$2" ]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAIL $1: on a terminal got:"
        printf '%s\n' "$out" | od -c | head -5
        echo "want:"
        printf '%s\n' "$2" | od -c | head -5
    fi
}
if command -v script >/dev/null 2>&1; then
    export bin dir
    on_tty tty-escape-marks "$(printf 'esc\t^[[31mred ^[]0;title^Gx')" \
        '"$bin" --file "$dir/controls.txt" esc'
    on_tty tty-c1-and-del-marks "$(printf 'c1\tM-^[M-^F2J^?')" \
        '"$bin" --file "$dir/controls.txt" c1'
    on_tty tty-invisible-format-marks \
        "$(printf 'bidi\tabc<U+202E>fed<U+2066>x<U+2069> <U+200B><U+200D><U+FEFF><U+2028><U+2029>\343\201\202')" \
        '"$bin" --file "$dir/controls.txt" bidi'
    on_tty tty-cp932-marks "$(printf 'esc\t^[[31mred')" \
        '"$bin" --file "$dir/controls-cp932.txt" esc'
    on_tty tty-raw-passes-bytes "$(printf 'esc\t\033[31mred \033]0;title\007x')" \
        '"$bin" --raw --file "$dir/controls.txt" esc'
    on_tty tty-euc-jp-marks "$(printf 'esc\t^[[31mred ^[]0;title^Gx')" \
        'LC_ALL=ja_JP.EUC-JP "$bin" --file "$dir/controls.txt" esc'
else
    echo "skip terminal cases: no script(1)"
fi
# Through a pipe the bytes are the file's, as they were.
check pipe-passes-escapes 0 "$(printf 'esc\t\033[31mred \033]0;title\007x')" \
    "$bin" --file "$dir/controls.txt" esc
check pipe-passes-c1 0 "$(printf 'c1\t\302\233\302\2062J\177')" "$bin" --file "$dir/controls.txt" c1

# Old Mac line ends (a CR alone) in a tab-separated file: read where it lies
# and from a pipe alike, as a CSV file's are.
printf '# glossik tab-separated\rprinter\tpurinta\tdevice\rfile\tfairu\r' >"$dir/mac.tsv"
check tab-cr-lines-file 0 "$(printf 'file\tfairu')" "$bin" --file "$dir/mac.tsv" file
check tab-cr-lines-comment 0 "$(printf 'printer\tpurinta\tdevice')" "$bin" --file "$dir/mac.tsv" printer
check tab-cr-lines-pipe 0 "$(printf 'file\tfairu')" sh -c "\"\$0\" --format tab --file - file <\"\$1\"" "$bin" "$dir/mac.tsv"
printf 'en,ja\rprinter,purinta\rfile,fairu\r' >"$dir/mac.csv"
check csv-cr-lines 0 "$(printf 'file\tfairu')" "$bin" --file "$dir/mac.csv" file

echo "cli: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
