#!/bin/sh
# The companion's --base-forms: Japanese verbs, adjectives and suru-nouns
# in their common inflections and English plurals and tenses against a
# glossary of dictionary forms, in search and in terms in a text, in code
# page 932 and UTF-8; the fallback with the option off unchanged; input
# read once; MeCab's dictionary missing or unreadable.
set -u
bin=$1
export LC_ALL=C.UTF-8
unset GLOSSIK_MECAB_DIC
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

cat >"$dir/g8.txt" <<'EOF_GLOSSARY'
書く write
書き順 stroke_order
食べる eat
食べ物 food
高い high
高さ height
削除する delete
削除キー delete_key
print_job spool
printer device
restart reboot
EOF_GLOSSARY
iconv -f UTF-8 -t CP932 "$dir/g8.txt" >"$dir/g932.txt"
tr ' _' '\t ' <"$dir/g8.txt" >"$dir/g8.tsv"

# typed|first fields found with --base-forms|without (the plain search and its fallback)
while IFS='|' read -r text with without; do
    case $text in '' | '#'*) continue ;; esac
    for file in g8.txt g932.txt g8.tsv; do
        check "base-$text-$file" 0 "$with" sh -c '"$1" --base-forms -f "$2" "$3" | cut -f1 | tr "\n" " " | sed "s/ $//; s/print job/print_job/"' - "$bin" "$dir/$file" "$text"
        check "plain-$text-$file" 0 "$without" sh -c '"$1" -f "$2" "$3" | cut -f1 | tr "\n" " " | sed "s/ $//"' - "$bin" "$dir/$file" "$text"
    done
done <<'EOF_TABLE'
# past, polite, te-form, negative, passive, causative; and a run of auxiliaries
書いた|書く|
書きます|書く|書き順
書いて|書く|
書かない|書く|
書かれる|書く|
書かせる|書く|
書かれていた|書く|
食べた|食べる|食べる 食べ物
食べます|食べる|食べる 食べ物
食べて|食べる|食べる 食べ物
食べない|食べる|食べる 食べ物
食べられる|食べる|食べる 食べ物
食べさせる|食べる|食べる 食べ物
高かった|高い|
高くて|高い|
高くない|高い|
削除した|削除する|削除する 削除キー
削除します|削除する|削除する 削除キー
削除して|削除する|削除する 削除キー
削除しない|削除する|削除する 削除キー
削除される|削除する|削除する 削除キー
削除させる|削除する|削除する 削除キー
削除しました|削除する|削除する 削除キー
# found as typed: no base form is tried
高いです|高い|高い
削除する|削除する|削除する
printers|printer|printer
restarted|restart|restart
restarting|restart|restart
EOF_TABLE

# Terms in a text: offset,length,first field of each listed entry.
tr ' _' '\t ' <"$dir/g8.txt" | grep -v -e 書き順 -e 食べ物 -e 高さ -e 削除キー >"$dir/terms.tsv"
iconv -f UTF-8 -t CP932 "$dir/terms.tsv" >"$dir/terms932.tsv"
while IFS='|' read -r text with without; do
    case $text in '' | '#'*) continue ;; esac
    for file in terms.tsv terms932.tsv; do
        check "in-text-$text-$file" 0 "$with" sh -c '"$1" -t -o --base-forms -f "$2" "$3" | cut -f1-3 | tr "\t\n" ", " | sed "s/ $//"' - "$bin" "$dir/$file" "$text"
        check "in-text-plain-$text-$file" 0 "$without" sh -c '"$1" -t -o -f "$2" "$3" | cut -f1-3 | tr "\t\n" ", " | sed "s/ $//"' - "$bin" "$dir/$file" "$text"
    done
done <<'EOF_TABLE'
手紙を書きました|3,2,書く|
書かれていた本|0,2,書く|
パンを食べさせられた|3,2,食べる|
山が高かった|2,3,高い|
ファイルを削除しました|5,3,削除する|
printed jobs|0,12,print job|
The printers were restarted.|4,8,printer 18,9,restart|
restart the printer|0,7,restart 12,7,printer|0,7,restart 12,7,printer
EOF_TABLE

# Hostile texts through the analyser: 64 KiB of half-width sound marks and
# a text of long-vowel marks alone, in search and in terms in a text (MeCab
# reads them a piece at a time), with every fold on.
printf 'ー mark\nパン bread\n' >"$dir/marks.txt"
awk 'BEGIN { s = ""; for (i = 0; i < 65536; i++) s = s "ﾞ"; print s }' >"$dir/soundmarks.txt"
awk 'BEGIN { s = ""; for (i = 0; i < 30000; i++) s = s "ー"; printf "%s", s }' >"$dir/longs.txt"
check marks-in-text 1 0 sh -c '"$1" -t -c -b -k all -f "$2" - <"$3"' - "$bin" "$dir/marks.txt" "$dir/soundmarks.txt"
check longs-in-text 0 1 sh -c '"$1" -t -c -b -f "$2" - <"$3"' - "$bin" "$dir/marks.txt" "$dir/longs.txt"
check longs-search 1 0 "$bin" -c -b -k all -f "$dir/marks.txt" "$(cat "$dir/longs.txt")"

# Standard input cannot be read again for the base form's round: the
# plain search's answer.
check stdin-plain 0 "$(printf '書き順\tstroke order')" sh -c '"$1" --base-forms -f - 書きます <"$2"' - "$bin" "$dir/g8.txt"

# The dictionary missing (an empty folder) or unreadable (not a
# dictionary): one line says so, and the plain search runs, also in terms
# in a text.
# A FIFO in a dictionary's place, which MeCab would wait on for ever, and a
# dictionary cut short.
mkdir "$dir/empty" "$dir/broken" "$dir/fifo" "$dir/cut"
for d in broken fifo cut; do cp /var/lib/mecab/dic/debian/* "$dir/$d/" 2>/dev/null; done
echo 'not a dictionary' >"$dir/broken/sys.dic"
rm -f "$dir/fifo/sys.dic" && mkfifo "$dir/fifo/sys.dic"
truncate -s 1000000 "$dir/cut/sys.dic"
for dic in empty broken fifo cut; do
    check "missing-$dic" 0 "$(printf '書き順\tstroke order')" env GLOSSIK_MECAB_DIC="$dir/$dic" timeout 60 "$bin" -b -f "$dir/g8.txt" 書きます
    check_err "missing-$dic-says" '^glossik-search: --base-forms: the Japanese dictionary cannot be read .*; searching without base forms$'
    check "missing-$dic-in-text" 1 "" env GLOSSIK_MECAB_DIC="$dir/$dic" timeout 60 "$bin" -t -b -f "$dir/terms.tsv" 書きました
    check_err "missing-$dic-in-text-says" 'the Japanese dictionary cannot be read'
done

check version 0 "base forms: MeCab" sh -c '"$1" --version | grep -o "^base forms: MeCab"' - "$bin"

echo "base forms: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
