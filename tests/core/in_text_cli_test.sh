#!/bin/sh
# glossik-search --in-text: the same entries from every form and encoding of
# a glossary, offsets in the characters of the text as given, the text from
# standard input, and its errors.
set -u
bin=$1
export LC_ALL=C.UTF-8
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

cd "$dir" || exit 2
sentence='印刷ジョブを削除してからPrinterを再起動します。'
printf '印刷 insatsu\n印刷ジョブ print_job\n削除 delete\nprinter purinta\n再起動 restart\n起動 start\n' >word-utf8.txt
iconv -f UTF-8 -t CP932 word-utf8.txt >word.txt
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE word-utf8.txt; } >word-utf16.txt
tr ' ' '\t' <word-utf8.txt >terms.tsv
iconv -f UTF-8 -t CP932 terms.tsv >terms-cp932.tsv
{ echo 'source,target'; tr ' ' ',' <word-utf8.txt; } >terms.csv
listed=$(printf '印刷ジョブ\tprint job\n削除\tdelete\nprinter\tpurinta\n再起動\trestart')
for file in word-utf8.txt word.txt word-utf16.txt terms.tsv terms-cp932.tsv terms.csv; do
    want=$listed
    case $file in *.tsv | *.csv) want=$(printf '%s\n' "$listed" | sed 's/print job/print_job/') ;; esac
    check "form-$file" 0 "$want" "$bin" --in-text --file "$file" "$sentence"
done
check offsets 0 "$(printf '0\t5\t印刷ジョブ\tprint job\n6\t2\t削除\tdelete')" \
    "$bin" --in-text --offsets --file word.txt '印刷ジョブを削除'
check all 0 "$(printf '0\t5\t印刷ジョブ\tprint job\n0\t2\t印刷\tinsatsu')" \
    "$bin" -tao --file word.txt '印刷ジョブ'
check count 0 4 "$bin" --in-text --count --file word.txt "$sentence"
check several-glossaries 0 "$(printf '削除\tdelete\n削除\tdelete')" \
    "$bin" --in-text --file word.txt --file terms.tsv '削除'
check standard-input 0 "$(printf '削除\tdelete')" sh -c "printf '削除\n' | \"$bin\" -t -f word.txt -"
check glossary-from-standard-input 0 "$(printf '削除\tdelete')" \
    sh -c "\"$bin\" -t -f - '削除' <word.txt"
check nothing-found 1 "" "$bin" --in-text --file word.txt '猫'
check empty-text 1 "" sh -c "\"$bin\" -t -f word.txt - </dev/null"
# An endless text ends at 64 MiB, refused.
check endless-text 2 "" sh -c "yes 削除 | \"$bin\" -t -f word.txt -"
check_err endless-text-named "the text from standard input is longer than 64 MiB"
check text-of-64-mib 0 "$(printf '削除\tdelete')" \
    sh -c "{ printf '削除 '; head -c \$((64 * 1024 * 1024 - 7)) /dev/zero | tr '\\\\0' ' '; } | \"$bin\" -t -f word.txt -"

# Offsets count the characters of the text as given: a decomposed が is two,
# a WAVE DASH one, whatever form the glossary holds.
printf 'が ga\n～ tilde\nABC abc\n' >forms.txt
iconv -f UTF-8 -t CP932 forms.txt >forms-cp932.txt
decomposed=$(printf 'x\343\201\213\343\202\231\343\200\234y abc')
for file in forms.txt forms-cp932.txt; do
    check "forms-$file" 0 "$(printf '1\t2\tが\tga\n3\t1\t～\ttilde\n6\t3\tABC\tabc')" \
        "$bin" --in-text --offsets --file "$file" "$decomposed"
done
check word-boundary 1 "" "$bin" --in-text --file forms.txt 'xABCx ABCD'

# Errors: the run goes on past a glossary that cannot be read.
check missing-among-several 2 "$(printf '削除\tdelete')" \
    "$bin" --in-text --file missing.txt --file word.txt '削除'
check_err missing-named "cannot open term file 'missing.txt'"
check both-standard-input 2 "" "$bin" --in-text --file - -
check_err both-named "standard input cannot be both"
check not-utf8 2 "" "$bin" --in-text --file word.txt "$(printf '\377')"
check_err not-utf8-named "not valid UTF-8"
check all-needs-in-text 2 "" "$bin" --all x
check prefix-and-in-text 2 "" "$bin" --in-text --prefix x
check folder 2 "" "$bin" --in-text --file . x
check fifo-is-not-read 2 "" sh -c "mkfifo f && \"$bin\" --in-text --file f x"
check_err fifo-is-not-read-named "'f': not a regular file; a FIFO or a device is read as standard input"
check device-is-not-read 2 "" "$bin" --in-text --file /dev/zero x
check_err device-is-not-read-named "'/dev/zero': not a regular file"
check raw-cp932 0 "$(printf '0\t2\t\215\355\217\234\tdelete')" \
    "$bin" --in-text --raw --offsets --file word.txt "$(printf '\215\355\217\234')"

printf '<?xml version="1.0"?><martif xml:lang="ja"><text><body><termEntry><langSet xml:lang="ja"><tig><term>削除</term></tig></langSet><langSet xml:lang="en"><tig><term>delete</term></tig></langSet></termEntry></body></text></martif>' >g.tbx
if "$bin" --file g.tbx x >/dev/null 2>&1 || [ $? -eq 1 ]; then
    check tbx 0 "$(printf '削除\tdelete')" "$bin" --in-text --file g.tbx "$sentence"
    check tbx-standard-input 0 "$(printf '削除\tdelete')" \
        sh -c "\"$bin\" -t -F tbx -f - '$sentence' <g.tbx"
else
    echo "skip tbx: this build reads no TBX"
fi

# The cache, on the example glossary (checked out long before, so that its
# identity holds): the same entries from it as without, and from a bad one
# (cut short, a flipped byte) the same again, the cache written anew.
example=$(cd "$(dirname "$0")/../../examples" && pwd)/word.txt
# A cache folder of its own: on a slow machine the files above are old
# enough by now to have been cached too.
XDG_CACHE_HOME="$dir/example-cache"
export XDG_CACHE_HOME
text='ノートパソコンのCPUとデスクトップ'
want=$(XDG_CACHE_HOME=relative HOME=relative "$bin" --in-text --offsets --file "$example" "$text")
check cache-written 0 "$want" "$bin" --in-text --offsets --file "$example" "$text"
cache=$(ls "$XDG_CACHE_HOME"/glossik/intext-*.idx 2>/dev/null | head -1)
if [ -n "$cache" ] && [ "$(stat -c %a "$cache")" = 600 ] && [ "$(stat -c %a "$XDG_CACHE_HOME/glossik")" = 700 ]; then
    passes=$((passes + 1))
else
    failures=$((failures + 1))
    echo "FAIL cache-private: ${cache:-no cache} in $XDG_CACHE_HOME/glossik"
fi
check cache-read 0 "$want" "$bin" --in-text --offsets --file "$example" "$text"
if [ -n "$cache" ]; then
    size=$(stat -c %s "$cache")
    head -c $((size / 2)) "$cache" >"$dir/half" && cat "$dir/half" >"$cache"
    check cache-cut-short 0 "$want" "$bin" --in-text --offsets --file "$example" "$text"
    printf '\377' | dd of="$cache" bs=1 seek=$((size / 3)) conv=notrunc 2>/dev/null
    check cache-flipped 0 "$want" "$bin" --in-text --offsets --file "$example" "$text"
    check cache-rewritten 0 "$size" stat -c %s "$cache"
fi

# A folded index from the cache: the text is folded at the second look-up
# as at the first, and an unfolded look-up never takes the folded index.
folded=$(printf '0\t4\tファイル\tふぁいる file')
for round in built cached; do
    check "cache-folded-$round" 0 "$folded" "$bin" -t -o -k width --file "$example" 'ﾌｧｲﾙを開く'
done
check cache-unfolded 1 "" "$bin" -t -o --file "$example" 'ﾌｧｲﾙを開く'

echo "in-text: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
