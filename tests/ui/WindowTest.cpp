/*
 * Drives the real search window, plus two plain functions (window placement and the full stop rule
 * for messages), and compares the outcome with literal values. A window test writes settings
 * before Open(), which reads them, and the term file before Search(), which types into the box and
 * presses Return. The results are then read from the shared unit_ (hit count, search bytes, prefix
 * mode) and from the form's status label, grid and geometry. Since Open() replaces both the unit
 * and the form, anything set on unit_ has to come after it, and a second Open() sees just what the
 * close stored.
 */
#include "WindowFixture.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace glossik::ui::test {
namespace {

const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");
// The gap after the first sentence is a full-width space (U+3000), so retyping it as an ordinary
// blank makes the comparisons fail.
const QString kNotFound = QStringLiteral("見つかりませんでした。　別条件で検索して下さい。");

struct PlacementCase {
    // Also the suffix of the generated test's name, so it must be unique within the table and hold
    // nothing but letters, digits and underscores.
    const char* name;
    // Top comes before left here, as in Placement's arguments, while the expected point has left
    // first; swapping one of them still compiles.
    int top, left;
    QSize screen;
    QPoint expected; // Left, Top
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacementCase; without it a failure prints the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PlacesTheWindow)
{
    const auto& c = GetParam();
    EXPECT_EQ(Placement(c.top, c.left, c.screen), c.expected);
}

// Centring applies when both stored values are 0, and the results fit (screen width - 451) / 2 and
// (screen height - 110) / 2. For 1024x768 that is 573 / 2 = 286 and 658 / 2 = 329. The 451 is not
// the window's width of 449. One value other than 0 turns centring off, so 0 and 300 give left
// 300, top 0, and stored values are not clamped to the screen.
INSTANTIATE_TEST_SUITE_P(
    Rule, PlacementTest,
    ::testing::Values(PlacementCase{"Centred1024x768", 0, 0, {1024, 768}, {286, 329}},
                      PlacementCase{"Centred800x600", 0, 0, {800, 600}, {174, 245}},
                      PlacementCase{"Centred640x480", 0, 0, {640, 480}, {94, 185}},
                      PlacementCase{"OneStoredValueIsEnough", 0, 300, {1024, 768}, {300, 0}},
                      PlacementCase{"NegativeValuesAsTheyAre", -20, -5, {1024, 768}, {-5, -20}},
                      PlacementCase{"BeyondTheScreen", 5000, 7000, {1024, 768}, {7000, 5000}},
                      // Division truncates toward zero: -25, not -26.
                      PlacementCase{"NarrowScreen", 0, 0, {400, 101}, {-25, -4}}),
    [](const auto& info) { return std::string(info.param.name); });

using WindowTest = WindowFixture;

TEST_F(WindowTest, FirstStartIsCentredAndCompact)
{
    TFZel& form = Open();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(form.pos(), Placement(0, 0, screen));
    EXPECT_EQ(form.size(), QSize(449, 110));
    // The frame takes 3 pixels on each side: 449 - 6 = 443 and 110 - 6 = 104.
    EXPECT_EQ(form.ClientArea()->geometry(), QRect(3, 3, 443, 104));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("用語検索"));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("word.txt"));
    EXPECT_EQ(unit_->PrefixMode, 0);
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("正"));
    EXPECT_EQ(form.Sb2->Hint(), QStringLiteral("前方検索に変更"));
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    // This asks the form for its own focus child, which is set even while the window is not
    // active.
    EXPECT_EQ(form.focusWidget(), form.Edit1);
    EXPECT_TRUE(errors_.isEmpty());
    EXPECT_FALSE(QFile::exists(IniPath())); // nothing is written before the close
}

TEST_F(WindowTest, CloseWritesTheValuesInForceAndTheNextStartUsesThem)
{
    TFZel& form = Open();
    form.move(123, 45);
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
    EXPECT_EQ(IniValue("TOP"), QStringLiteral("45"));
    EXPECT_EQ(IniValue("LEF"), QStringLiteral("123"));
    EXPECT_EQ(IniValue("NOR"), QStringLiteral("0"));
    // The first form and its unit are destroyed here, so the position checked next can have come
    // from the stored settings alone.
    TFZel& again = Open();
    EXPECT_EQ(again.pos(), QPoint(123, 45));
}

TEST_F(WindowTest, StoredValuesAreRestoredAndWrittenBackUnchanged)
{
    // The three escaped bytes are 他 in UTF-8. LEF=0 with TOP=-20 is a stored position and not a
    // request to centre. NOR=7 acts as prefix search like any value other than 0, and the close
    // must write back the 7, not a normalised 1.
    WriteIni("FILE=\xe4\xbb\x96.txt\nTOP=-20\nLEF=0\nNOR=7\n");
    TFZel& form = Open();
    EXPECT_EQ(form.pos(), QPoint(0, -20));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("他.txt"));
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("前"));
    EXPECT_EQ(form.Sb2->Hint(), QStringLiteral("正規検索に変更"));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniValue("NOR"), QStringLiteral("7"));
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("他.txt"));
}

TEST_F(WindowTest, EmptyFileNameStaysEmpty)
{
    // A key that is present but empty differs from a missing one, which would give word.txt.
    // TOP=abc counts as 0, so with no LEF the window is centred.
    WriteIni("FILE=\nTOP=abc\n");
    TFZel& form = Open();
    EXPECT_TRUE(unit_->TermFileName.isEmpty());
    EXPECT_EQ(form.pos(), Placement(0, 0, QGuiApplication::primaryScreen()->geometry().size()));
}

TEST_F(WindowTest, TypeErrorStopsTheReadPassAndStartUpGoesOn)
{
    // The comma makes QSettings read TOP as a list, which is the type error. FILE is read before
    // TOP and keeps its new value; NOR=1 is never reached, so the mode stays 0. Exactly one
    // message is expected, because the pass ends at the first error.
    WriteIni("FILE=x.txt\nTOP=1,2\nLEF=5\nNOR=1\n");
    TFZel& form = Open();
    EXPECT_EQ(errors_, QStringList{QStringLiteral("'TOP' のデータ型が不正です.")});
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("x.txt"));
    EXPECT_EQ(unit_->PrefixMode, 0);
    // The window keeps the place and size it was defined with.
    EXPECT_EQ(form.pos(), QPoint(296, 157));
    // Neither 110 nor 280: the compact height is not applied either once the read pass has
    // stopped.
    EXPECT_EQ(form.height(), 276);
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("正"));
}

#ifndef _WIN32 // the settings file's faults; on Windows the settings are the registry
TEST_F(WindowTest, FailedWriteKeepsTheWindowOpenAndTheNextCloseTriesAgain)
{
    TFZel& form = Open();
    ASSERT_TRUE(QDir().mkpath(IniPath())); // a folder where the file must go
    // close() returns false when the window refuses the close event, which keeps the user's values
    // alive for another try.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(errors_, QStringList("'FILE' の設定に失敗しました\n" + IniPath() +
                                   ": 通常のファイルではありません."));
    // With the obstacle gone, the same window must close and write normally, so the failed attempt
    // may leave no lasting error state.
    ASSERT_TRUE(QDir(IniPath()).removeRecursively());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
}
#endif

struct OutcomeCase {
    const char* name;
    // UTF-8 text for the search box; "<missing>" is a marker that makes the test search for "file"
    // in a term file that does not exist.
    const char* box;
    // %DIR% stands for the current folder and is replaced in the test body, since the temporary
    // folder is created per test.
    QString status;
    int height;
    int hits;
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SearchOutcomeTest : public WindowFixture,
                          public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SearchOutcomeTest, StatusHeightAndRows)
{
    WriteTerms(
        Cp932("ファイル ふぁいる_file\r\n保存 ほぞん_save\r\nファイル名 ふぁいるめい_file_name\r\n"
              "? question_mark\r\n"));
    TFZel& form = Open();
    // The name is changed after Open(), which would otherwise replace the unit and lose it.
    if (QString::fromUtf8(GetParam().box) == QStringLiteral("<missing>"))
        unit_->TermFileName = QStringLiteral("missing.txt");
    else
        Search(QString::fromUtf8(GetParam().box));
    if (QString::fromUtf8(GetParam().box) == QStringLiteral("<missing>"))
        Search(QStringLiteral("file"));
    // The message names the full path it tried.
    EXPECT_EQ(form.Lb_ex->text(),
              QString(GetParam().status).replace(QStringLiteral("%DIR%"), QDir::currentPath()));
    EXPECT_EQ(form.height(), GetParam().height);
    EXPECT_EQ(unit_->HitCount, GetParam().hits);
    // The grid keeps one row even without hits, so the row count alone cannot tell no hit from
    // one; HitCount can.
    EXPECT_EQ(form.Sgrid->RowCount(), std::max(GetParam().hits, 1));
}

// ファイル is in the first and third lines, hence 2 hits, and the single blank matches the field
// separator of all four lines. The "? question_mark" line is there for the emoji case: if the
// character were converted to "?", that line would be a hit and the expected 0 would fail.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SearchOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Hits", "ファイル", QStringLiteral("2件検索されました。"), 280, 2},
        OutcomeCase{"OneHit", "save", QStringLiteral("1件検索されました。"), 280, 1},
        OutcomeCase{"NoHit", "zzz", kNotFound, 110, 0},
        OutcomeCase{"SingleBlankIsASearch", " ", QStringLiteral("4件検索されました。"), 280, 4},
        // A character the code page cannot hold must not turn into "?".
        OutcomeCase{"UnencodableMatchesNothing", "😀", kNotFound, 110, 0},
        OutcomeCase{"UnopenableFile", "<missing>",
                    QStringLiteral("用語ファイル「%DIR%/missing.txt」を開けませんでした。"), 110,
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that opens but cannot be read (the kernel answers EIO at offset 0)
// is an error with the reason, never "not found".
TEST_F(WindowTest, AReadErrorIsReportedWithItsReason)
{
    TFZel& form = Open();
    // An absolute path, so the test's own working folder plays no part in it.
    unit_->TermFileName = QStringLiteral("/proc/self/mem");
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(),
              QStringLiteral("用語ファイル「/proc/self/mem」を読み込めませんでした（%1）。")
                  .arg(QString::fromLocal8Bit(std::strerror(EIO))));
    EXPECT_EQ(form.height(), 110);
    EXPECT_EQ(unit_->HitCount, 0);
    // Wider than the status line: the whole of it rests in the tooltip.
    EXPECT_EQ(form.Lb_ex->toolTip(), form.Lb_ex->text());
}

TEST_F(WindowTest, HitsFillTheGridInFileOrderAndFallbackKeepsTheBox)
{
    WriteTerms(
        Cp932("表計算 ひょうけいさん_spreadsheet\r\n表 ひょう_table\r\n保存 ほぞん_save\r\n"));
    TFZel& form = Open();
    Search(QStringLiteral("表計算zzz")); // 9 bytes, cut to the 6 of 表計算
    EXPECT_EQ(unit_->HitCount, 1);
    // SearchText holds the bytes of the shortened text that found the hit, while the box keeps
    // what the user typed.
    EXPECT_EQ(unit_->SearchText, SearchBytes(QStringLiteral("表計算")));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("表計算zzz"));
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("表計算"));
    // The model's index takes row then column, the reverse of CellText. The underscore in the term
    // file is shown as a blank.
    EXPECT_EQ(form.Sgrid->model()->data(form.Sgrid->model()->index(0, 1)).toString(),
              QStringLiteral("ひょうけいさん spreadsheet"));
    Search(QStringLiteral("表"));
    EXPECT_EQ(unit_->HitCount, 2);
    EXPECT_EQ(form.Sgrid->CellText(0, 1), QStringLiteral("表"));
    EXPECT_EQ(form.Sgrid->CellText(1, 1), QStringLiteral("ひょう table"));
}

TEST_F(WindowTest, RowCountFollowsTheHitsAndOldRowsAreGone)
{
    QByteArray terms;
    for (int i = 0; i < 30; ++i)
        terms += QByteArray("a") + QByteArray::number(i) + (i < 12 ? " twelve\r\n" : " other\r\n");
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("a"));
    EXPECT_EQ(form.Sgrid->RowCount(), 30);
    Search(QStringLiteral("twelve"));
    EXPECT_EQ(form.Sgrid->RowCount(), 12);
    EXPECT_EQ(form.Sgrid->CellText(0, 11), QStringLiteral("a11"));
    // The grid is a view over this search's hits: nothing of the last one
    // stays behind, shown or not.
    EXPECT_TRUE(form.Sgrid->CellText(0, 20).isEmpty());
    Search(QStringLiteral("nothing"));
    EXPECT_EQ(form.Sgrid->RowCount(), 1);
    EXPECT_EQ(form.Lb_ex->text(), kNotFound);
}

TEST_F(WindowTest, EmptyBoxRunsNoSearch)
{
    WriteTerms("a b\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("a"));
    const QString status = form.Lb_ex->text();
    form.Edit1->clear();
    // Both the button's handler and the menu item are tried with the box empty. The menu's command
    // is queued, so without processEvents() the checks would run before it and prove nothing.
    form.SpeedButton2Click();
    form.Find1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Lb_ex->text(), status);
    EXPECT_EQ(form.height(), 280);
    EXPECT_EQ(unit_->SearchText, "a");
}

TEST_F(WindowTest, LayoutAtBothHeights)
{
    WriteTerms("a b\r\n");
    TFZel& form = Open();
    // The status panel sits at the bottom of the client area: 104 - 25 = 79 when compact, 274 - 25
    // = 249 when expanded. The grid fills the space above it, 80 + 169 = 249, without overlap.
    EXPECT_EQ(form.Pl_ex->geometry(), QRect(0, 79, 443, 25));
    Search(QStringLiteral("a"));
    ASSERT_EQ(form.height(), 280);
    EXPECT_EQ(form.ClientArea()->geometry(), QRect(3, 3, 443, 274));
    EXPECT_EQ(form.Sgrid->geometry(), QRect(0, 80, 443, 169)); // y 80 to 248
    EXPECT_EQ(form.Pl_ex->geometry(), QRect(0, 249, 443, 25)); // y 249 to 273
    EXPECT_EQ(form.Edit1->geometry(), QRect(96, 24, 249, 27));
    EXPECT_EQ(form.Image3->geometry(), QRect(352, 24, 79, 28));
    EXPECT_EQ(form.Img_mn1->geometry(), QRect(403, 3, 15, 15));
    EXPECT_EQ(form.Img_ex1->geometry(), QRect(423, 3, 15, 15));
    EXPECT_EQ(form.Sb1->geometry(), QRect(84, 2, 20, 20));
    EXPECT_EQ(form.Sb2->geometry(), QRect(108, 2, 20, 20));
    EXPECT_EQ(form.Lb_ex->geometry(), QRect(8, 2, 377, 22));
    EXPECT_EQ(form.Sgrid->columnWidth(0), 219); // 218 and the line after it
    EXPECT_EQ(form.Sgrid->rowHeight(0), 25);
    EXPECT_EQ(form.Edit1->font().pixelSize(), 19);
    EXPECT_EQ(form.Sgrid->font().pixelSize(), 13);
    EXPECT_EQ(form.Lb_ex->font().pixelSize(), 12);
}

TEST_F(WindowTest, TabOrderAndHints)
{
    TFZel& form = Open();
    // QApplication::focusWidget() is null until the window is active, so the focus checks must
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
    QTest::keyClick(form.Edit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Sgrid); // covered at 110, still a tab stop
    QTest::keyClick(form.Sgrid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
    QStringList hinted;
    for (QWidget* w : form.findChildren<QWidget*>())
        if (!w->toolTip().isEmpty())
            hinted << w->objectName();
    // findChildren follows the widget tree, so sorting keeps the check independent of creation
    // order. The status label is absent because its text fits and needs no tooltip.
    hinted.sort();
    EXPECT_EQ(hinted, (QStringList{"Image3", "Img_ex1", "Img_mn1", "Sb1", "Sb2"}));
}

// A full stop is added unless the message ends in "." or "!"; a question mark does not count as an
// ending, so "why?" becomes "why?.".
TEST(ErrorDisplay, FullStopRule)
{
    EXPECT_EQ(ShownMessage(QStringLiteral("'TOP' のデータ型が不正です")),
              QStringLiteral("'TOP' のデータ型が不正です."));
    EXPECT_EQ(ShownMessage(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(ShownMessage(QStringLiteral("why?")), QStringLiteral("why?."));
    EXPECT_EQ(ShownMessage(QStringLiteral("a!")), QStringLiteral("a!"));
}

} // namespace
} // namespace glossik::ui::test
