#!/bin/sh
# Every form a glossary comes in, judged by its name and content through the
# companion: as a named file, as standard input redirected from it and as
# standard input through a pipe, which all give the same lines. EUC-JP
# against its code page 932 copy (Debian's SKK-JISYO.L where set-up
# installed it), UTF-16 without a mark, content no form reads refused with
# exit 2 and a message naming it, and the attacks on the judgement: a
# change after the first bytes, long first lines, cut codes, endless input.
#
# Usage: forms_cli_test.sh GLOSSIK-SEARCH
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export LC_ALL=C.UTF-8
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
pass() { passes=$((passes + 1)); }
fail() {
    failures=$((failures + 1))
    echo "FAIL $*"
}
# name want-status want-stdout want-stderr-part command...: check, and the
# stderr's one line holding want-stderr-part when one is given.
check4() {
    c4_name=$1 c4_status=$2 c4_out=$3 c4_err=$4
    shift 4
    check "$c4_name" "$c4_status" "$c4_out" "$@"
    [ -z "$c4_err" ] || check_err "$c4_name" "$c4_err"
}
# The same search on a file three ways: by name, redirected, piped.
three_ways() { # name file text want-status want-stdout [want-stderr]
    check4 "$1 (file)" "$4" "$5" "${6:-}" "$bin" --file "$2" "$3"
    check4 "$1 (standard input)" "$4" "$5" "${6:-}" sh -c '"$1" --file - "$2" <"$3"' sh "$bin" "$3" "$2"
    check4 "$1 (pipe)" "$4" "$5" "${6:-}" sh -c 'cat "$3" | "$1" --file - "$2"' sh "$bin" "$3" "$2"
}
tab=$(printf '\t')

cd "$dir" || exit 2

# --- Name against content, every form ---------------------------------
printf '表計算 ひょうけいさん_spreadsheet\n辞書 じしょ_dictionary\n' >term.txt
printf '# tab-separated\n動物\t犬 dog\tfour legs\n猫\tcat\t\n' >tab.tsv
cp tab.tsv tab.txt
printf '動物\t犬 dog\tfour legs\n猫\tcat\t\n' >bare-tab.txt # no comment line
printf 'src,tgt,note\ndog,犬,four legs\ncat,猫,\n' >sheet.csv
printf 'en;ja\ndog;犬\ncat;猫\n' >semicolons # no name to go by
printf '#UTX 1.11; en-US/ja-JP\n#src\ttgt\tsrc:pos\nprinter\tプリンター\tnoun\n' >terms.utx
cat >g.tbx <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en"><text><body>
<termEntry><langSet xml:lang="en"><tig><term>dog</term></tig></langSet><langSet xml:lang="ja"><tig><term>犬</term></tig></langSet></termEntry>
</body></text></martif>
EOF
cp g.tbx tbx-named.txt
printf '動物\t犬 dog\tfour legs\n' | iconv -f UTF-8 -t UTF-16LE >le.txt
printf '動物\t犬 dog\tfour legs\n' | iconv -f UTF-8 -t UTF-16BE >be.txt
printf 'dog 犬\ncat 猫\n' | iconv -f UTF-8 -t UTF-16LE >le-term.txt

three_ways "term file" term.txt 表計算 0 "表計算${tab}ひょうけいさん spreadsheet"
three_ways "tab-separated by name" tab.tsv 犬 0 "動物${tab}犬 dog${tab}four legs"
three_ways "tab-separated .txt with its comment" tab.txt 犬 0 "動物${tab}犬 dog${tab}four legs"
three_ways "tab-separated .txt without one" bare-tab.txt 犬 0 "動物${tab}犬 dog${tab}four legs"
three_ways "CSV" sheet.csv 犬 0 "dog${tab}犬${tab}four legs"
three_ways "CSV with semicolons and no name" semicolons 猫 0 "cat${tab}猫"
three_ways "UTX" terms.utx printer 0 "printer${tab}プリンター${tab}noun"
three_ways "TBX" g.tbx 犬 0 "dog${tab}犬"
three_ways "TBX named .txt" tbx-named.txt 犬 0 "dog${tab}犬"
three_ways "UTF-16 LE tab-separated without a mark" le.txt 犬 0 "動物${tab}犬 dog${tab}four legs"
three_ways "UTF-16 BE tab-separated without a mark" be.txt 犬 0 "動物${tab}犬 dog${tab}four legs"
three_ways "UTF-16 LE term file without a mark" le-term.txt 猫 0 "cat${tab}猫"
# --format still decides.
check4 "--format plain on a tab-separated pipe" 0 "動物${tab}犬" "" \
    sh -c 'cat "$2" | "$1" --format plain --file - 動物' sh "$bin" bare-tab.txt

# --- EUC-JP against its code page 932 copy ----------------------------
printf '漢字 かんじ_kanji\n辞書 じしょ_dictionary\nｶﾀｶﾅ はんかく\n〜 なみ\n' >terms.utf8.txt
iconv -f UTF-8 -t EUC-JP terms.utf8.txt >euc.txt
iconv -f UTF-8 -t CP932 terms.utf8.txt >sjis.txt
for text in 漢字 かん kanji ｶﾀ じしょ 辞書ソフトウェア; do
    want=$("$bin" --file sjis.txt "$text")
    want_status=$?
    [ -n "$want" ] || fail "the code page 932 copy finds nothing for $text"
    three_ways "EUC-JP as its copy: $text" euc.txt "$text" "$want_status" "$want"
    check4 "--encoding euc-jp: $text" "$want_status" "$want" "" "$bin" --encoding euc-jp --file euc.txt "$text"
done
# JIS X 0212's three-byte codes, which code page 932 has not: found as the
# characters they are, as in the UTF-8 file.
printf '丂 かんじ_x0212\náccent あくせんと\n' >x0212.utf8
iconv -f UTF-8 -t EUC-JP x0212.utf8 >x0212.euc
for text in 丂 á x0212; do
    three_ways "JIS X 0212: $text" x0212.euc "$text" 0 "$("$bin" --file x0212.utf8 "$text")"
done
# Kanji alone cannot tell; --encoding euc-jp reads it.
printf '漢字 kanji\n' | iconv -f UTF-8 -t EUC-JP >kanji.euc
check4 "kanji alone forced" 0 "漢字${tab}kanji" "" "$bin" --encoding euc-jp --file kanji.euc 漢字
check4 "euc-jp in the error of an unknown encoding" 2 "" "unknown encoding" "$bin" --encoding eucjis --file kanji.euc 漢字

# Debian's own dictionary where Debian installs it, against its copy. The
# hits are the same entries; each file's characters are its own, so the
# code page's Windows forms are shown as the JIS ones EUC-JP holds first.
skk=/usr/share/skk/SKK-JISYO.L
jis_forms() {
    python3 -c 'import sys; t = sys.stdin.read(); [t := t.replace(a, b) for a, b in zip("～－∥—￠￡￢", "〜−‖―¢£¬")]; sys.stdout.write(t)'
}
if [ -r "$skk" ]; then
    iconv -f EUC-JP -t CP932 "$skk" >skk.cp932
    for text in 漢字 kanji かんじ 辞書 "/辞書/" 亜 〜 − ―; do
        "$bin" --file skk.cp932 "$text" 2>&1 | jis_forms >want.out
        want_status=$("$bin" --count --file skk.cp932 "$text")
        "$bin" --file "$skk" "$text" 2>&1 | jis_forms >got.out
        got_status=$("$bin" --count --file "$skk" "$text")
        if [ "$got_status" = "$want_status" ] && cmp -s want.out got.out; then
            pass
        else
            fail "SKK-JISYO.L '$text': $got_status hits (copy $want_status), $(wc -l <got.out) lines (copy $(wc -l <want.out))"
        fi
    done
    check4 "SKK-JISYO.L 漢字 hits" 0 579 "" "$bin" --count --file "$skk" 漢字
else
    echo "skip SKK-JISYO.L: $skk is not installed (scripts/setup.sh installs skkdic)"
fi

# --- Content no form reads: named, exit 2, nothing printed --------------
python3 - <<'EOF'
import zipfile
sheet = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="inlineStr"><is><t>source</t></is></c><c r="B1" t="inlineStr"><is><t>target</t></is></c></row>'
         '<row r="2"><c r="A2" t="inlineStr"><is><t>PK</t></is></c><c r="B2" t="inlineStr"><is><t>ピーケー</t></is></c></row>'
         '</sheetData></worksheet>')
with zipfile.ZipFile("book.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", "<Types/>" * 400)
    z.writestr("_rels/.rels", "<Relationships/>")
    z.writestr("xl/workbook.xml", "<workbook/>")
    z.writestr("xl/worksheets/sheet1.xml", sheet)
with zipfile.ZipFile("plain.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.txt", "PK PK\n")
with open("program.txt", "wb") as f:
    f.write(bytes(range(256)) * 64 + b" PK PK\n")
EOF
cp book.xlsx book.txt
# A workbook is read as one, by name or by content, standard input too.
three_ways "an XLSX workbook" book.xlsx PK 0 "PK${tab}ピーケー"
three_ways "an XLSX workbook named .txt" book.txt PK 0 "PK${tab}ピーケー"
three_ways "a zip file" plain.zip PK 2 "" "it looks like a zip file"
three_ways "binary data" program.txt PK 2 "" "it looks like binary data"
check4 "named in the message" 2 "" "cannot read term file 'plain.zip': it looks like a zip file" \
    "$bin" --file plain.zip PK
check4 "a workbook forced to another form" 2 "" "it looks like an XLSX workbook" \
    "$bin" --format plain --file book.xlsx PK
check4 "the others still searched" 2 "表計算${tab}ひょうけいさん spreadsheet" "'program.txt'" \
    "$bin" --file program.txt --file term.txt 表計算
check4 "--format tab on binary data" 2 "" "binary data" "$bin" --format tab --file program.txt PK
# Endless binary input is refused on its first bytes, not read to its end.
check4 "endless binary standard input" 2 "" "standard input: it looks like binary data" \
    sh -c 'cat /dev/zero | tr "\0" "\1" | "$1" --file - x' sh "$bin"

# --- Attacks on the judgement -------------------------------------------
# A 1 MB run, then the other encoding: the whole text decides, so neither
# file is EUC-JP, and the code page 932 term at the end is found.
{
    printf 'かんじ 漢字\n' | iconv -f UTF-8 -t EUC-JP
    head -c 1048576 /dev/zero | tr '\0' 'a'
    printf ' x\nテスト test\n' | iconv -f UTF-8 -t CP932
} >euc-then-sjis.txt
check4 "EUC-JP for 1 MB, then code page 932" 0 "テスト${tab}test" "" "$bin" --file euc-then-sjis.txt テスト
{
    printf 'かんじ 漢字\n' | iconv -f UTF-8 -t EUC-JP
    head -c 1048576 /dev/zero | tr '\0' 'a'
    printf ' x\n' && printf 'テスト test\n' | iconv -f UTF-8 -t CP932
} | cat >pipe-euc-then-sjis.txt
check4 "the same through a pipe" 0 "テスト${tab}test" "" \
    sh -c 'cat "$2" | "$1" --file - テスト' sh "$bin" pipe-euc-then-sjis.txt
# EUC-JP after 1 MB of ASCII: the search has started on the file where it
# lies by then, so it is taken for code page 932; --encoding euc-jp reads it.
{
    head -c 1048576 /dev/zero | tr '\0' 'a'
    printf ' x\n'
    printf 'かな 仮名\n' | iconv -f UTF-8 -t EUC-JP
} >ascii-then-euc.txt
check4 "EUC-JP after 1 MB of ASCII, forced" 0 "かな${tab}仮名" "" "$bin" --encoding euc-jp --file ascii-then-euc.txt かな
check4 "EUC-JP after 1 MB of ASCII, judged" 1 "" "" "$bin" --file ascii-then-euc.txt かな
# 0x8F cut at the end: not EUC-JP to its end, so code page 932; forced,
# the cut code is one U+FFFD.
{ cat euc.txt; printf 'end \217\260'; } >cut.euc
check4 "0x8F cut at the end" 0 1 "" "$bin" --count --file cut.euc end
check4 "0x8F cut, forced" 0 "end${tab}�" "" "$bin" --encoding euc-jp --file cut.euc end
# A .utf8 file that turns tab-separated after 1 MB: judged a term file by
# its first bytes, and read as one to its end.
{
    i=0
    while [ $i -lt 40000 ]; do printf 'word%s 語\n' $i; i=$((i + 1)); done
    printf 'late\tlater field\tcomment\n'
} >dic.utf8
check4 "a .utf8 term file turning tab-separated" 0 "word39999${tab}語" "" "$bin" --file dic.utf8 word39999
check4 "its late tab line read as the term file's pairs" 0 "late${tab}later" "" "$bin" --file dic.utf8 late
# A CSV whose first line is 10 MB: no line end to judge by, read by name.
{
    printf 'src,'
    head -c 10485760 /dev/zero | tr '\0' 'x'
    printf '\ndog,犬\n'
} >long.csv
check4 "a CSV whose first line is 10 MB" 0 "dog${tab}犬" "" "$bin" --file long.csv dog

echo "forms: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
