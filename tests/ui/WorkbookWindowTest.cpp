// An XLSX workbook in the window: picked like any glossary, its first
// sheet's rows found by the search, a cell's comment in the row's tooltip;
// a broken one named in the status line. Written here with minizip.

#include "WindowFixture.h"

#include <minizip/zip.h>

namespace glossik::ui::test {
namespace {

// Builds small XLSX files in the fixture's work folder, picks them through the window's open
// button and checks what a search then shows. Each test writes its file, opens the form, answers
// the file dialog with that path, and searches. Results are read back from the hit count, the
// grid, the row's tooltip and the status text.
class WorkbookWindowTest : public WindowFixture {
protected:
    // A workbook of one sheet: a header of language names, then the rows.
    void WriteWorkbook(const QString& path, const std::string& rows)
    {
        // Cells carry their text inline because the archive gets this sheet as its only entry,
        // with no shared string table to point into.
        const std::string sheet =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row><c t=\"inlineStr\"><is><t>English</t></is></c>"
            "<c t=\"inlineStr\"><is><t>日本語</t></is></c>"
            "<c t=\"inlineStr\"><is><t>備考</t></is></c></row>" +
            rows + "</sheetData></worksheet>";
        zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        ASSERT_NE(archive, nullptr);
        const zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(archive, "xl/worksheets/sheet1.xml", &info, nullptr, 0,
                                        nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, sheet.data(), static_cast<unsigned>(sheet.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
        // Closing writes the zip's central directory, so the file is a complete archive only after
        // this.
        ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
    }
    // The texts go into the XML unescaped, so they must not contain & or <.
    static std::string Row(const std::string& en, const std::string& ja, const std::string& note)
    {
        const auto cell = [](const std::string& text) {
            return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        };
        return "<row>" + cell(en) + cell(ja) + cell(note) + "</row>";
    }
    void Pick(const QString& path)
    {
        // The answer has to be in place before the click that asks for a file.
        OpenDialog::SetTestAnswers(
            [path](const OpenDialog&) -> std::optional<QStringList> { return QStringList{path}; });
        form_->Sb1Click();
    }
};

TEST_F(WorkbookWindowTest, ItsFirstSheetIsSearched)
{
    WriteWorkbook(work_.filePath("terms.xlsx"),
                  Row("printer", "プリンター", "出力装置") + Row("paper", "用紙", ""));
    TFZel& form = Open();
    Pick(work_.filePath("terms.xlsx"));
    Search(QStringLiteral("プリンター"));
    ASSERT_EQ(unit_->HitCount, 1) << form.Lb_ex->text().toStdString();
    // CellText takes the column first: (0, 0) is the English cell and (1, 0) the Japanese one of
    // the same row.
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("printer"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("プリンター"));
    EXPECT_EQ(form.RowTip(0), QStringLiteral("terms.xlsx\n出力装置"));
    // Part of a word is enough: "pap" finds "paper", and the count starts afresh, giving 1 rather
    // than 2.
    Search(QStringLiteral("pap"));
    EXPECT_EQ(unit_->HitCount, 1);
}

TEST_F(WorkbookWindowTest, ABrokenOneIsNamed)
{
    // The first four bytes are a zip entry's signature, but no archive follows them.
    WriteFile(work_.filePath("broken.xlsx"), "PK\x03\x04 not really");
    TFZel& form = Open();
    Pick(work_.filePath("broken.xlsx"));
    Search(QStringLiteral("printer"));
    EXPECT_EQ(unit_->HitCount, 0);
    // Only the start is compared, leaving the reason inside the parenthesis open.
    EXPECT_TRUE(form.Lb_ex->text().startsWith(
        QStringLiteral("用語ファイル「broken.xlsx」を読み込めませんでした（")))
        << form.Lb_ex->text().toStdString();
}

} // namespace
} // namespace glossik::ui::test
