#!/bin/sh
# XLSX through the companion: a workbook found by its name or its content,
# from a file or standard input (copied first), its rows as CSV's; a file
# that is no workbook, or a broken one, ends in exit 2 with a reason, never
# in bytes printed as hits. The workbooks are written here by Python's
# zipfile.
#
# Usage: xlsx_cli_test.sh GLOSSIK-SEARCH
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

cd "$dir" || exit 2
python3 - <<'PY'
import zipfile
main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
def cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
rows = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>' + cell('C1', '備考') + '</row>'
        '<row r="2"><c r="A2" t="s"><v>2</v></c>' + cell('B2', 'printer') + cell('C2', 'outputs') + '</row>'
        '<row r="3">' + cell('A3', '合計') + '<c r="B3"><f>1+2</f><v>3</v></c></row>')
with zipfile.ZipFile('terms.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types/>')
    z.writestr('xl/sharedStrings.xml', '<sst xmlns="%s"><si><t>日本語</t></si><si><t>English</t></si><si><t>プリンター</t></si></sst>' % main)
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, rows))
PY
cp terms.xlsx terms.bin

check by-name 0 "$(printf 'printer\tプリンター\toutputs')" "$bin" --file terms.xlsx printer
check by-content 0 "$(printf 'printer\tプリンター\toutputs')" "$bin" --file terms.bin printer
check formula 0 "$(printf '3\t合計')" "$bin" --file terms.xlsx 3
check fallback 0 "$(printf 'printer\tプリンター\toutputs')" "$bin" --file terms.xlsx printerXYZ
check count 0 1 "$bin" --count --file terms.xlsx プリンター
check stdin 0 "$(printf 'printer\tプリンター\toutputs')" sh -c "\"$bin\" --format xlsx --file - printer <terms.xlsx"
check stdin-fallback 0 "$(printf 'printer\tプリンター\toutputs')" sh -c "\"$bin\" --format xlsx --file - printerXYZ <terms.xlsx"
check stdin-no-scratch 2 "" sh -c "TMPDIR=/nonexistent/glossik \"$bin\" --format xlsx --file - printer <terms.xlsx"
check_err stdin-no-scratch-message "scratch file"

# Not a workbook, or a broken one: a reason and exit 2, no hit.
printf 'file\tファイル\n' >text.xlsx
check not-a-zip 2 "" "$bin" --file text.xlsx file
check_err not-a-zip-message "not a readable zip archive"
head -c 200 terms.xlsx >cut.xlsx
check truncated 2 "" "$bin" --file cut.xlsx PK
check_err truncated-message "cut.xlsx"
check truncated-stdin 2 "" sh -c "\"$bin\" --format xlsx --file - PK <cut.xlsx"
mkfifo fifo.xlsx
check fifo 2 "" "$bin" --file fifo.xlsx printer

echo "xlsx: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
