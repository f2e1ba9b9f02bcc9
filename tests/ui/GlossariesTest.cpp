// Several glossaries of several forms in the window: picked at once,
// searched in order, each hit saying where it came from; found again after a
// start from another folder; one missing never hides the others' hits.

#include "WindowFixture.h"
#include "window/FormLook.h"

#include <QTest>
#include <QToolTip>

#include <utility>
#include <vector>

namespace glossik::ui::test {
namespace {

class GlossariesTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(other_.isValid());
        WriteTerms(Cp932("file ファイル_名\r\n"));
        WriteFile(
            other_.filePath("team.tsv"),
            "# tab-separated\nfile\tファイル\tチームの訳\nspreadsheet software\t表計算ソフト\n");
        WriteFile(other_.filePath("client.tbx"),
                  "<?xml version=\"1.0\"?><martif xml:lang=\"en\"><text><body><termEntry>"
                  "<langSet xml:lang=\"en\"><tig><term>file</term></tig></langSet>"
                  "<langSet xml:lang=\"ja\"><tig><term>書類</term></tig></langSet>"
                  "</termEntry></body></text></martif>");
    }

    void Pick(const QStringList& names)
    {
        OpenDialog::SetTestAnswers(
            [names](const OpenDialog&) -> std::optional<QStringList> { return names; });
        form_->Sb1Click();
    }

    QTemporaryDir other_;
};

TEST_F(GlossariesTest, HitsGlossaryAfterGlossaryEachSayingWhereItCameFrom)
{
    TFZel& form = Open();
    Pick({other_.filePath("team.tsv"), work_.filePath("word.txt"), other_.filePath("client.tbx")});
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("team.tsv"));
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("3件検索されました。"));
    // Code page 932 and UTF-8 hits side by side, all shown as written.
    const QString rows[][2] = {{"file", "ファイル"}, {"file", "ファイル 名"}, {"file", "書類"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(form.Sgrid->CellText(0, row), rows[row][0]) << row;
        EXPECT_EQ(form.Sgrid->CellText(1, row), rows[row][1]) << row;
    }
    EXPECT_EQ(form.RowTip(0), QStringLiteral("team.tsv\nチームの訳"));
    EXPECT_EQ(form.RowTip(1), QStringLiteral("word.txt"));
    EXPECT_EQ(form.RowTip(2), QStringLiteral("client.tbx"));
    // Blanks inside a tab-separated field are part of it.
    Search(QStringLiteral("sheet soft"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("表計算ソフト"));
}

TEST_F(GlossariesTest, AShorterTextOnlyWhenNoGlossaryFoundTheWholeOne)
{
    TFZel& form = Open();
    WriteFile(other_.filePath("exact.tsv"), "file name\tファイル名\n");
    Pick({work_.filePath("word.txt"), other_.filePath("exact.tsv")});
    // word.txt alone would fall back to "file n" and then "file"; the other
    // glossary holds the whole text, so only its hit is shown.
    Search(QStringLiteral("file name"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("ファイル名"));
    // Found nowhere whole: each glossary's hits for the same shorter text.
    Search(QStringLiteral("filename"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("2件検索されました。"));
}

// A row's tooltip names the glossary of the row it was shown for; the next
// search's rows may come from another, so it goes with the old rows.
TEST_F(GlossariesTest, ANewSearchTakesAwayTheTooltipOfAnOldRow)
{
    TFZel& form = Open();
    Pick({other_.filePath("team.tsv"), other_.filePath("client.tbx")});
    Search(QStringLiteral("file"));
    ASSERT_EQ(form.RowTip(0), QStringLiteral("team.tsv\nチームの訳"));
    const QRect row = form.Sgrid->visualRect(form.Sgrid->model()->index(0, 0));
    QToolTip::showText(form.Sgrid->viewport()->mapToGlobal(row.center()), form.RowTip(0),
                       form.Sgrid->viewport(), row);
    ASSERT_TRUE(QToolTip::isVisible());
    Search(QStringLiteral("file"));
    // Qt takes a tooltip away after a short fade.
    for (int i = 0; i < 50 && QToolTip::isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(GlossariesTest, FoundAfterAStartFromAnotherFolder)
{
    TFZel& form = Open();
    Pick({other_.filePath("team.tsv"), other_.filePath("client.tbx")});
    form.close();
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("team.tsv")); // the bare name, as before
    EXPECT_EQ(IniValue("DIR"), other_.path());
    // The next day, from the desktop menu: another working folder.
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    TFZel& again = Open();
    EXPECT_EQ(unit_->MoreFiles, QStringList{other_.filePath("client.tbx")});
    Search(QStringLiteral("file"));
    EXPECT_EQ(again.Lb_ex->text(), QStringLiteral("2件検索されました。"));
    EXPECT_EQ(again.Sgrid->CellText(1, 1), QStringLiteral("書類"));
}

TEST_F(GlossariesTest, OneMissingHidesNoneOfTheOthersHits)
{
    TFZel& form = Open();
    Pick({other_.filePath("team.tsv"), other_.filePath("client.tbx")});
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("2件検索されました。"));
    // Deleted between two searches.
    ASSERT_TRUE(QFile::remove(other_.filePath("team.tsv")));
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(),
              QStringLiteral("1件検索されました。用語ファイル「%1」を開けませんでした。")
                  .arg(other_.filePath("team.tsv")));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("書類"));
    EXPECT_EQ(form.RowTip(0), QStringLiteral("client.tbx"));
    // None left: the message alone, at the compact height; the status line
    // names the first and counts the rest, the tooltip names every one whole.
    ASSERT_TRUE(QFile::remove(other_.filePath("client.tbx")));
    Search(QStringLiteral("file"));
    const QString cannotOpen = QStringLiteral("用語ファイル「%1」を開けませんでした。");
    EXPECT_EQ(form.Lb_ex->text(),
              cannotOpen.arg(other_.filePath("team.tsv")) + QStringLiteral("（ほか1件）"));
    EXPECT_EQ(form.Lb_ex->toolTip(), cannotOpen.arg(other_.filePath("team.tsv")) + "\n" +
                                         cannotOpen.arg(other_.filePath("client.tbx")));
    EXPECT_EQ(form.height(), TFZel::kCompactHeight);
}

TEST_F(GlossariesTest, NoGlossaryAtAllPointsToTheOpenButton)
{
    QFile::remove(work_.filePath("word.txt"));
    TFZel& form = Open();
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(), kNoGlossary);
    // A name that was given is named with its full path instead.
    unit_->TermFileName = QStringLiteral("gone.txt");
    Search(QStringLiteral("file"));
    EXPECT_EQ(
        form.Lb_ex->text(),
        QStringLiteral("用語ファイル「%1」を開けませんでした。").arg(work_.filePath("gone.txt")));
}

TEST_F(GlossariesTest, BrokenTbxIsReportedWithItsReason)
{
    WriteFile(other_.filePath("client.tbx"), "<?xml version=\"1.0\"?><martif><text><body>");
    TFZel& form = Open();
    Pick({other_.filePath("client.tbx")});
    Search(QStringLiteral("file"));
    EXPECT_TRUE(form.Lb_ex->text().startsWith(
        QStringLiteral("用語ファイル「client.tbx」を読み込めませんでした（")))
        << form.Lb_ex->text().toStdString();
}

struct MarkCase {
    const char* name;
    const char* typed;
    int prefix;
    // Each hit row's marks as (start, length) in characters: first field,
    // then second.
    std::vector<std::pair<QList<QPoint>, QList<QPoint>>> rows;
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class GlossaryMarksTest : public GlossariesTest, public ::testing::WithParamInterface<MarkCase> {};

// A tab-separated glossary (UTF-8), a term file (code page 932) and a TBX
// (UTF-8) side by side: every row's matched text is marked from the bytes
// and the search text of the glossary it came from.
TEST_P(GlossaryMarksTest, EachRowMarkedByItsOwnGlossary)
{
    const MarkCase& c = GetParam();
    TFZel& form = Open();
    Pick({other_.filePath("team.tsv"), work_.filePath("word.txt"), other_.filePath("client.tbx")});
    unit_->PrefixMode = c.prefix;
    Search(QString::fromUtf8(c.typed));
    ASSERT_EQ(unit_->HitCount, static_cast<int64_t>(c.rows.size()))
        << form.Lb_ex->text().toStdString();
    const QAbstractItemModel* model = form.Sgrid->model();
    for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
        const auto marks = [&](int column) {
            return model->data(model->index(row, column), GridCells::kMarkRole)
                .value<QList<QPoint>>();
        };
        EXPECT_EQ(marks(0), c.rows[static_cast<std::size_t>(row)].first) << "row " << row;
        EXPECT_EQ(marks(1), c.rows[static_cast<std::size_t>(row)].second) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlossaryMarksTest,
    ::testing::Values(
        // Found in all three: team.tsv, word.txt, client.tbx.
        MarkCase{"AsciiInEvery",
                 "file",
                 0,
                 {{{QPoint(0, 4)}, {}}, {{QPoint(0, 4)}, {}}, {{QPoint(0, 4)}, {}}}},
        // Other bytes in each encoding: team.tsv (UTF-8) and word.txt (code page 932).
        MarkCase{
            "KanaInBothEncodings", "ファイル", 0, {{{}, {QPoint(0, 4)}}, {{}, {QPoint(0, 4)}}}},
        // After a blank that was an underscore in the file.
        MarkCase{"KanjiInTheCodePage", "名", 0, {{{}, {QPoint(5, 1)}}}},
        MarkCase{"KanjiInTheTbx", "書類", 0, {{{}, {QPoint(0, 2)}}}},
        // Prefix search: the beginning of the first field.
        MarkCase{"Prefix", "spread", 1, {{{QPoint(0, 6)}, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glossik::ui::test
