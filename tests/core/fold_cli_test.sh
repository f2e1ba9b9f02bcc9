#!/bin/sh
# The companion's --fold: each fold on the look-ups that find nothing
# without it, in code page 932, UTF-8 and UTF-16 files and both modes, the
# same look-ups without the fold finding what they found before, and the
# hostile inputs: 64 KiB of half-width sound marks, a text of long-vowel
# marks alone, 100,000 katakana terms.
set -u
bin=$1
export LC_ALL=C.UTF-8
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

cat >"$dir/g.utf8" <<'EOF_GLOSSARY'
ほぞん save
ファイル file
ＵＳＢ memory
設定 settings
コンピューター computer
ウィルス virus
Tokyo city
ヴィオラ viola
かつて once
ΑΘΗΝΑ athens
МОСКВА moscow
パン bread
コーヒー coffee
EOF_GLOSSARY
{ printf '\357\273\277'; cat "$dir/g.utf8"; } >"$dir/g8.txt"
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$dir/g.utf8"; } >"$dir/g16.txt"
grep -v ヴィオラ "$dir/g.utf8" | iconv -f UTF-8 -t CP932 >"$dir/g932.txt"
# The same entries as the other forms write them: tab-separated (UTF-8 and
# code page 932), CSV and TBX.
tr ' ' '\t' <"$dir/g.utf8" >"$dir/g8.tsv"
grep -v ヴィオラ "$dir/g8.tsv" | iconv -f UTF-8 -t CP932 >"$dir/g932.tsv"
tr ' ' ',' <"$dir/g.utf8" >"$dir/g8.csv"
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<martif type="TBX" xml:lang="ja"><text><body>'
    while read -r ja en; do
        printf '<termEntry><langSet xml:lang="ja"><tig><term>%s</term></tig></langSet>' "$ja"
        printf '<langSet xml:lang="en"><tig><term>%s</term></tig></langSet></termEntry>\n' "$en"
    done <"$dir/g.utf8"
    echo '</body></text></martif>'
} >"$dir/g.tbx"
forms="g932.txt g8.txt g16.txt g932.tsv g8.tsv g8.csv g.tbx"

# fold|text|first field found (regular and prefix alike)|file set ("all", "utf" without code page 932)
while IFS='|' read -r fold text want files; do
    case $fold in '' | '#'*) continue ;; esac
    for file in $forms; do
        case $files-$file in utf-g932.*) continue ;; esac
        for mode in "" --prefix; do
            found=$("$bin" $mode --fold "$fold" -f "$dir/$file" "$text" 2>&1 | cut -f1)
            check "$fold-$text-$file$mode" 0 "$want" printf '%s' "$found"
            # Without the fold the look-up is the plain one: none of these
            # finds its entry (in prefix search: a regular one's fallback
            # may find it by a shorter text).
            [ -z "$mode" ] && continue
            plain=$("$bin" $mode -f "$dir/$file" "$text" 2>&1 | cut -f1)
            if [ "$plain" != "$want" ]; then passes=$((passes + 1)); else
                failures=$((failures + 1)); echo "FAIL $fold-$text-$file$mode: found without the fold"; fi
        done
    done
done <<'EOF_TABLE'
kana|ホゾン|ほぞん|all
width|ﾌｧｲﾙ|ファイル|all
width|USB|ＵＳＢ|all
width|ﾊﾟﾝ|パン|all
case|tokyo|Tokyo|all
case|αθηνα|ΑΘΗΝΑ|all
case|москва|МОСКВА|all
long|コンピューターー|コンピューター|all
small|ウイルス|ウィルス|all
kana|ゔぃおら|ヴィオラ|utf
all|ｺﾝﾋﾟｭｰﾀｰ|コンピューター|all
all|こんぴゅーたー|コンピューター|all
EOF_TABLE

for file in $forms; do
    # A regular search in the second field, letter case folded.
    check "case-second-$file" 0 "$(printf '設定\tsettings')" "$bin" --fold case -f "$dir/$file" SETTINGS
    check "case-second-prefix-$file" 0 "$(printf '設定\tsettings')" "$bin" -p --fold case -f "$dir/$file" SETTINGS
    # コンピュータ finds コンピューター without a fold too, as a part of it.
    check "long-$file" 0 "$(printf 'コンピューター\tcomputer')" "$bin" -p --fold long -f "$dir/$file" コンピュータ
    # The sokuon is not a small kana here: かって is not かつて (prefix: no fallback).
    check "sokuon-$file" 1 "" "$bin" -p --fold small,kana -f "$dir/$file" かって
    # A long-vowel mark inside a word does not fold.
    check "long-inside-$file" 1 "" "$bin" -p --fold all -f "$dir/$file" コヒー
    check "long-end-$file" 0 "$(printf 'コーヒー\tcoffee')" "$bin" -p --fold all -f "$dir/$file" コーヒ
done

# Terms in a text, folded alike: the text's own characters listed (offset
# and length in them), in every form; none of these is found without the
# fold.
while IFS='|' read -r text want; do
    case $text in '' | '#'*) continue ;; esac
    for file in $forms; do
        check "in-text-$text-$file" 0 "$want" sh -c '"$1" -t -o -k all -f "$2" "$3" | cut -f1-3 | tr "\t\n" ", " | sed "s/ $//"' - "$bin" "$dir/$file" "$text"
        check "in-text-plain-$text-$file" 1 "" "$bin" -t -f "$dir/$file" "$text"
    done
done <<'EOF_TABLE'
ﾌｧｲﾙを開く|0,4,ファイル
ホゾンする|0,3,ほぞん
usbメモリ|0,3,ＵＳＢ
コンピュータを使う|0,6,コンピューター
ｺﾝﾋﾟｭｰﾀｰ|0,8,コンピューター
ウイルス対策|0,4,ウィルス
αθηνα|0,5,ΑΘΗΝΑ
EOF_TABLE
check in-text-sokuon 1 "" "$bin" -t -k all -f "$dir/g8.txt" かって

# Two Latin letters side by side are looked for in one pass, every way of
# writing them: either case, full-width, one of each; not where the first
# byte is a code page 932 trail byte (ヌ is 0x83 0x6B, a "k").
printf 'Tokyo city\nKYOTO kyoto\n\203\153yo trap\n\202\213\202\231 wide\nk\202\231 mixed\nsky blue\n' >"$dir/ky932.txt"
iconv -f CP932 -t UTF-8 "$dir/ky932.txt" >"$dir/ky8.txt"
for file in ky932.txt ky8.txt; do
    check "pair-$file" 0 "$(printf 'Tokyo\tcity\nKYOTO\tkyoto\nｋｙ\twide\nkｙ\tmixed\nsky\tblue')" "$bin" -k case,width -f "$dir/$file" ky
    check "pair-case-only-$file" 0 "$(printf 'Tokyo\tcity\nKYOTO\tkyoto\nsky\tblue')" "$bin" -k case -f "$dir/$file" ky
    check "pair-prefix-$file" 0 "$(printf 'KYOTO\tkyoto')" "$bin" -p -k all -f "$dir/$file" KYOT
done

# 64 KiB of half-width sound marks, in an entry longer than the read buffer
# and as the text (as long as an argument may be), and a text of nothing
# but long-vowel marks.
awk 'BEGIN { s = ""; for (i = 0; i < 65536; i++) s = s "ﾞ"; print "ﾊﾟﾝ " s; print "ｶﾞ x"; print "ーーー marks"; print "ー mark" }' >"$dir/hostile.txt"
marks=$(awk 'BEGIN { s = ""; for (i = 0; i < 20000; i++) s = s "ﾞ"; printf "%s", s }')
check marks-entry-found 0 1 "$bin" -c --fold all -f "$dir/hostile.txt" パン
check marks-entry-by-its-marks 0 1 "$bin" -c -p --fold width -f "$dir/hostile.txt" ゛゛゛
check marks-as-the-text 0 1 "$bin" -c --fold all -f "$dir/hostile.txt" "$marks"
check voiced-without-marks 0 1 "$bin" -c --fold width -f "$dir/hostile.txt" ガ
check long-marks-alone 0 1 "$bin" -c --fold all -f "$dir/hostile.txt" ーー
check long-marks-alone-prefix 0 1 "$bin" -c -p --fold all -f "$dir/hostile.txt" ーーー
check long-marks-alone-unfolded 0 1 "$bin" -c -f "$dir/hostile.txt" ーー

# 100,000 katakana terms, each ending in a long-vowel mark, in both
# encodings: one is found by its hiragana without the mark, in both modes.
awk 'BEGIN { split("ア イ ウ エ オ カ キ ク ケ コ", k, " ");
    for (i = 0; i < 100000; i++) { t = ""; n = i;
        for (d = 0; d < 5; d++) { t = t k[n % 10 + 1]; n = int(n / 10) } print t "ー term" i } }' >"$dir/many8.txt"
iconv -f UTF-8 -t CP932 "$dir/many8.txt" >"$dir/many932.txt"
for file in many8.txt many932.txt; do
    check "many-$file" 0 "$(printf 'オエウイアー\tterm1234')" "$bin" --fold all -f "$dir/$file" おえういあ
    check "many-prefix-$file" 0 "$(printf 'オエウイアー\tterm1234')" "$bin" -p --fold all -f "$dir/$file" おえういあ
    check "many-count-$file" 0 10 "$bin" -c -p --fold kana -f "$dir/$file" おえうい
done

echo "fold: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
