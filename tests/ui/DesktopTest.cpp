// The window on an everyday desktop: the grid holds still sideways, cut
// cells can be read and copied, the open dialog names its filters as the
// window does, the search picture answers every press, input methods keep
// their Enter, the platform is chosen for the session, and memory comes back.

#include "WindowFixture.h"
#include "app/Startup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <functional>
#include <map>

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace glossik::ui::test {
namespace {

const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");

class DesktopTest : public WindowFixture {
protected:
    // Twenty hits: more than the grid shows, so its scroll bar is there and
    // takes its room from the second column.
    TFZel& OpenWithManyHits()
    {
        QByteArray terms;
        for (int i = 0; i < 20; ++i)
            terms += "k" + QByteArray::number(i) + " value_" + QByteArray::number(i) + "\r\n";
        WriteTerms(terms);
        TFZel& form = Open();
        Search(QStringLiteral("k"));
        EXPECT_EQ(unit_->HitCount, 20);
        EXPECT_TRUE(form.Sgrid->verticalScrollBar()->isVisible());
        return form;
    }
};

// ---- The grid never scrolls sideways ------------------------------------

void DragAcross(StringGrid* grid, std::initializer_list<QPoint> path)
{
    QWidget* view = grid->viewport();
    QPoint last = *path.begin();
    QTest::mousePress(view, Qt::LeftButton, {}, last);
    for (QPoint at : path) {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         {});
        QCoreApplication::sendEvent(view, &move);
        last = at;
    }
    QTest::qWait(250); // long enough for the view's edge auto-scroll to tick
    QTest::mouseRelease(view, Qt::LeftButton, {}, last);
}

void Wheel(StringGrid* grid, QPoint delta, Qt::KeyboardModifiers modifiers)
{
    QWidget* view = grid->viewport();
    const QPoint at(100, 40);
    QWheelEvent wheel(at, view->mapToGlobal(at), {}, delta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
}

struct SidewaysCase {
    const char* name;
    std::function<void(StringGrid*)> act;
};

void PrintTo(const SidewaysCase& c, std::ostream* os)
{
    *os << c.name;
}

class SidewaysTest : public DesktopTest, public ::testing::WithParamInterface<SidewaysCase> {};

TEST_P(SidewaysTest, ColumnsStayInPlace)
{
    TFZel& form = OpenWithManyHits();
    StringGrid* grid = form.Sgrid;
    grid->setFocus();
    GetParam().act(grid);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid->columnViewportPosition(0), 0);
    EXPECT_EQ(grid->columnViewportPosition(1), StringGrid::kColumnWidth + 1);
    // A new search and a reset keep it so.
    Search(QStringLiteral("k1"));
    EXPECT_EQ(grid->columnViewportPosition(0), 0);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->columnViewportPosition(0), 0);
}

const QPoint kSecondColumn(300, 10);

INSTANTIATE_TEST_SUITE_P(
    KeysClicksDrags, SidewaysTest,
    ::testing::Values(
        SidewaysCase{"ClickSecondColumnThenDown",
                     [](StringGrid* g) {
                         QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, kSecondColumn);
                         QTest::keyClick(g, Qt::Key_Down);
                     }},
        SidewaysCase{"ClickSecondColumnThenEnd",
                     [](StringGrid* g) {
                         QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, kSecondColumn);
                         QTest::keyClick(g, Qt::Key_End);
                     }},
        SidewaysCase{"ClickSecondColumnThenPageDown",
                     [](StringGrid* g) {
                         QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, kSecondColumn);
                         QTest::keyClick(g, Qt::Key_PageDown);
                     }},
        SidewaysCase{"ClickSecondColumnBottomRow",
                     [](StringGrid* g) {
                         QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(420, 150));
                     }},
        SidewaysCase{"RightThenCtrlEnd",
                     [](StringGrid* g) {
                         QTest::keyClick(g, Qt::Key_Right);
                         QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
                     }},
        SidewaysCase{"EndThenHome",
                     [](StringGrid* g) {
                         QTest::keyClick(g, Qt::Key_End);
                         QTest::keyClick(g, Qt::Key_Home);
                     }},
        SidewaysCase{"DragAcrossAndPastTheRightEdge",
                     [](StringGrid* g) {
                         DragAcross(g, {{10, 10}, {250, 40}, {430, 80}, {520, 120}});
                     }},
        SidewaysCase{"DragDownTheSecondColumn",
                     [](StringGrid* g) {
                         DragAcross(g, {{300, 10}, {310, 100}, {320, 200}});
                     }},
        SidewaysCase{"SidewaysWheel",
                     [](StringGrid* g) {
                         Wheel(g, {-120, 0}, Qt::NoModifier);
                     }},
        SidewaysCase{"AltWheel",
                     [](StringGrid* g) {
                         Wheel(g, {0, -120}, Qt::AltModifier);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Cut cells: the tooltip and Ctrl+C ----------------------------------

class CutCellTest : public DesktopTest {
protected:
    TFZel& OpenWithLongEntry()
    {
        WriteTerms("short fits\r\n"
                   "long_headword_that_runs_well_past_the_first_column_of_the_grid "
                   "a_second_field_far_too_long_for_its_column_to_show_all_of_it\r\n"
                   "tail second_column_cut_only_by_the_scroll_bar_x\r\n");
        TFZel& form = Open();
        Search(QStringLiteral("t"));
        EXPECT_EQ(unit_->HitCount, 3);
        return form;
    }
    // Rests the pointer on the cell, as the platform reports it.
    QString TipAt(int column, int row)
    {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 20000));
        StringGrid* grid = form_->Sgrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        const QPoint at = cell.topLeft() + QPoint(20, 10);
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(CutCellTest, TooltipShowsTheWholeEntryOnlyWhereTheTextIsCut)
{
    WriteTerms("short fits\r\n"
               "long_headword_that_runs_well_past_the_first_column_of_the_grid "
               "a_second_field_far_too_long_for_its_column_to_show_all_of_it\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("i"));
    ASSERT_EQ(unit_->HitCount, 2);
    const QString tip = TipAt(1, 1);
    EXPECT_TRUE(tip.contains("long_headword_that_runs_well_past_the_first_column_of_the_grid"))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains("a second field far too long for its column to show all of it"))
        << tip.toStdString();
    EXPECT_EQ(TipAt(0, 1), tip); // the first field is cut too: the same whole entry
    EXPECT_TRUE(TipAt(0, 0).isEmpty()) << "a cell that fits shows no tip";
    EXPECT_TRUE(TipAt(1, 0).isEmpty());
    EXPECT_TRUE(TipAt(0, 5).isEmpty()) << "below the hits";
    EXPECT_TRUE(form.isVisible());
}

TEST_F(CutCellTest, TooltipKeepsMarkupAsText)
{
    WriteTerms("<b>tag</b>&amp; "
               "<i>second_field_with_markup_that_is_too_long_for_the_column_to_show</i>\r\n");
    Open();
    Search(QStringLiteral("tag"));
    const QString tip = TipAt(1, 0);
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_TRUE(tip.contains("&lt;b&gt;tag&lt;/b&gt;&amp;amp;")) << tip.toStdString();
}

TEST_F(CutCellTest, AnEndlessFieldShowsItsStartInTheTip)
{
    // A one-line field of 4 MB: the tip shows its start, and neither the
    // check nor the tip lays out the whole text.
    QByteArray terms = "endless ";
    terms += QByteArray(4 << 20, 'w');
    terms += "\r\n";
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("endless"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_TRUE(form.Sgrid->CellIsCut(form.Sgrid->model()->index(0, 1)));
    const QString tip = TipAt(1, 0);
    EXPECT_TRUE(tip.contains(QStringLiteral("endless<br>wwww"))) << tip.left(80).toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("…")));
    EXPECT_LT(tip.size(), 5000);
}

TEST_F(CutCellTest, SecondColumnCutByTheScrollBarShowsATip)
{
    TFZel& form = Open();
    StringGrid* grid = form.Sgrid;
    // A text that fits its 218 pixels but not the part the scroll bar leaves.
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int viewportWidth = 2 * (StringGrid::kColumnWidth + 1) + 1 - scrollBar;
    const int shown = viewportWidth - (StringGrid::kColumnWidth + 1) - StringGrid::kTextIndent;
    QString second;
    while (grid->fontMetrics().horizontalAdvance(second) <= shown)
        second += QLatin1Char('n');
    ASSERT_LE(grid->fontMetrics().horizontalAdvance(second),
              StringGrid::kColumnWidth - StringGrid::kTextIndent);
    QByteArray terms;
    for (int i = 0; i < 20; ++i)
        terms += "k" + QByteArray::number(i) + " x\r\n";
    terms += "klast " + second.toLatin1() + "\r\n";
    WriteTerms(terms);
    Search(QStringLiteral("k"));
    ASSERT_EQ(unit_->HitCount, 21);
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    ASSERT_EQ(grid->viewport()->width(), viewportWidth);
    grid->scrollToBottom();
    EXPECT_FALSE(TipAt(1, 20).isEmpty());
    EXPECT_TRUE(TipAt(1, 19).isEmpty());
}

TEST_F(CutCellTest, CtrlCCopiesTheSelectedRow)
{
    TFZel& form = OpenWithLongEntry();
    StringGrid* grid = form.Sgrid;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 1)).center());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("tail\tsecond column cut only by the scroll bar x"));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("long_headword_that_runs_well_past_the_first_column_of_the_grid\t"
                             "a second field far too long for its column to show all of it"));
    // After a reset the rows are blank: nothing to copy, the clipboard keeps its text.
    QTest::keyClick(grid, Qt::Key_Escape);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("long_headword"));
    // In the search box Ctrl+C copies the box's own selection.
    form.Edit1->setText(QStringLiteral("typed"));
    form.Edit1->setFocus();
    form.Edit1->selectAll();
    QTest::keyClick(form.Edit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed"));
}

// ---- The open dialog's filters ------------------------------------------

QStringList Listed(QFileDialog* dialog, const QString& folder)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return {};
    const QModelIndex root = model->index(folder);
    QStringList names;
    for (int r = 0; r < model->rowCount(root); ++r)
        names << model->index(r, 0, root).data().toString();
    names.sort();
    return names;
}

// Answers the open dialog once it shows; a dialog that the answer leaves
// open is cancelled, so a failing check cannot leave the test waiting.
void WhenDialogShows(QObject* context, std::function<void(QFileDialog*)> answer)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, answer] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            answer(dialog);
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
    });
    poll->start(20);
}

TEST_F(DesktopTest, OpenDialogNamesItsFiltersAsTheWindowDoesAndAllFilesListsEveryFile)
{
    WriteFile(work_.filePath("word.txt"), "a b\r\n");
    WriteFile(work_.filePath("notes.dat"), "x");
    WriteFile(work_.filePath("README"), "x");
    TFZel& form = Open();
    QStringList shown;
    QStringList byFilter[2];
    WhenDialogShows(&form, [&](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        for (int i = 0; i < 2; ++i) {
            types->setCurrentIndex(i);
            Q_EMIT types->activated(i);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return Listed(dialog, work_.path()).size() >= (i ? 3 : 1); }, 20000));
            QTest::qWait(100);
            byFilter[i] = Listed(dialog, work_.path());
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("README")); // typed, as a user would
        static_cast<QDialog*>(dialog)->accept();
    });
    form.Sb1Click();
    EXPECT_EQ(shown, (QStringList{"ﾃｷｽﾄﾌｧｲﾙ(*.txt)", "すべてのﾌｧｲﾙ(*.*)",
                                  "用語集(*.txt;*.tsv;*.tab;*.utf8;*.utx;*.csv;*.tbx;*.xlsx)"}));
    EXPECT_EQ(byFilter[0], (QStringList{"word.txt"}));
    EXPECT_EQ(byFilter[1], (QStringList{"README", "notes.dat", "word.txt"}));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("README"));

    // The next time, the filter in use when the file was chosen is chosen.
    QString current;
    WhenDialogShows(&form, [&](QFileDialog* dialog) {
        current = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        dialog->reject();
    });
    form.Sb1Click();
    EXPECT_EQ(current, QStringLiteral("すべてのﾌｧｲﾙ(*.*)"));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("README")); // cancelled: kept
}

#ifndef _WIN32 // on Windows Qt keeps its dialog's state in the registry, not in a file
TEST_F(DesktopTest, OpenDialogLeavesNoFileOfQtsInTheConfigFolder)
{
    const QString qtConf = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    ASSERT_TRUE(qtConf.startsWith(config_.path())) << qtConf.toStdString();
    ASSERT_FALSE(QFileInfo::exists(qtConf));
    WriteFile(work_.filePath("word.txt"), "a b\r\n");
    TFZel& form = Open();
    WhenDialogShows(&form, [&](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("word.txt");
        static_cast<QDialog*>(dialog)->accept();
    });
    form.Sb1Click();
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("word.txt"));
    EXPECT_FALSE(QFileInfo::exists(qtConf));
    EXPECT_EQ(QDir(config_.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "nothing of the dialog's in the config folder";
}
#endif

// ---- The search picture -------------------------------------------------

const QPoint kOnSearch(380, 35);
const QPoint kOnBanner(40, 60);

TEST_F(DesktopTest, SecondClickOnTheSearchPictureSearchesAgain)
{
    WriteTerms("k1 to_go\r\nk2 into\r\nk3 other\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("other"));
    Press(kOnSearch);
    Release(kOnSearch);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_TRUE(form.Image4->isVisible()); // the pressed look stays
    form.Edit1->setText(QStringLiteral("to"));
    Press(kOnSearch); // on the pressed picture, without crossing the banner
    EXPECT_TRUE(form.Image4->isVisible());
    EXPECT_FALSE(form.Image3->isVisible());
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。")); // not before the release
    Release({900, 700}); // anywhere, as after a press on the normal picture
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("2件検索されました。"));
    EXPECT_TRUE(form.Image4->isVisible());
    // A double click on the pressed picture searches at each release.
    form.Edit1->setText(QStringLiteral("k"));
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, InWindow(kOnSearch));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("3件検索されました。"));
    // Crossing the banner still brings the normal look back.
    Move(kOnBanner);
    EXPECT_TRUE(form.Image3->isVisible());
    EXPECT_FALSE(form.Image4->isVisible());
}

TEST_F(DesktopTest, RightClickOnThePressedSearchPictureRunsNoSearch)
{
    WriteTerms("k1 to_go\r\nk2 into\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("go"));
    Press(kOnSearch);
    Release(kOnSearch);
    ASSERT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    form.Edit1->setText(QStringLiteral("to"));
    const auto menuShown = CloseMenuSoon(form);
    Press(kOnSearch, Qt::RightButton);
    Release(kOnSearch, Qt::RightButton);
    QTest::qWait(400);
    EXPECT_TRUE(*menuShown);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_TRUE(form.Image4->isVisible());
}

struct ReleaseCase {
    const char* name;
    Qt::MouseButton button;
    QPoint pressAt;
    bool searches;
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReleaseOverPictureTest : public DesktopTest,
                               public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseOverPictureTest, RightOrMiddleReleaseOverTheSearchPictureSearches)
{
    WriteTerms("k1 to_go\r\nk2 into\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("to"));
    const auto menuShown = CloseMenuSoon(form);
    Press(GetParam().pressAt, GetParam().button);
    Move(kOnSearch);
    Release(kOnSearch, GetParam().button);
    QTest::qWait(400);
    EXPECT_EQ(form.height(), GetParam().searches ? 280 : 110);
    EXPECT_EQ(form.Lb_ex->text(),
              GetParam().searches ? QStringLiteral("2件検索されました。") : kPrompt);
    // The release handler leaves the look as it is: only a press changes it.
    EXPECT_EQ(form.Image3->isVisible(), GetParam().pressAt != kOnSearch);
    EXPECT_EQ(*menuShown, GetParam().button == Qt::RightButton);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ReleaseOverPictureTest,
    ::testing::Values(ReleaseCase{"RightFromTheBanner", Qt::RightButton, kOnBanner, true},
                      ReleaseCase{"MiddleFromTheBanner", Qt::MiddleButton, kOnBanner, true},
                      ReleaseCase{"RightFromTheSearchBox", Qt::RightButton, {150, 35}, true},
                      ReleaseCase{"MiddleFromTheStatusBar", Qt::MiddleButton, {150, 95}, true},
                      ReleaseCase{"RightOnThePictureItself", Qt::RightButton, kOnSearch, false},
                      ReleaseCase{"LeftFromTheBanner", Qt::LeftButton, kOnBanner, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopTest, MiddleReleaseOverTheClosePictureClosesNothing)
{
    TFZel& form = Open();
    Press(kOnBanner, Qt::MiddleButton);
    Release({430, 10}, Qt::MiddleButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Img_ex1->isVisible());
    EXPECT_FALSE(form.Img_ex2->isVisible());
}

// ---- Input methods ------------------------------------------------------

void Preedit(QWidget* box, const QString& text)
{
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(box, &event);
}

void Commit(QWidget* box, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

class InputMethodTest : public DesktopTest {
protected:
    TFZel& OpenReady()
    {
        WriteTerms(Cp932("日本 japan\r\n日本語 japanese\r\nk x\r\n"));
        TFZel& form = Open();
        form.Edit1->setFocus();
        return form;
    }
    void Enter() { QTest::keyClick(form_->Edit1, Qt::Key_Return); }
    bool Searched() const { return form_->height() == 280; }
};

TEST_F(InputMethodTest, EnterDuringAConversionIsTheInputMethods)
{
    TFZel& form = OpenReady();
    Preedit(form.Edit1, QStringLiteral("にほん"));
    Enter(); // the input method's key: it commits, no search
    EXPECT_FALSE(Searched());
    Commit(form.Edit1, QStringLiteral("日本"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("日本"));
    QTest::qWait(300);
    Enter(); // the next Enter searches
    EXPECT_TRUE(Searched());
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("2件検索されました。"));
}

TEST_F(InputMethodTest, EnterDeliveredRightAfterItsCommitIsNotASearch)
{
    TFZel& form = OpenReady();
    Preedit(form.Edit1, QStringLiteral("にほん"));
    Commit(form.Edit1, QStringLiteral("日本"));
    Enter(); // the same keystroke, handed on by the input method after its commit
    EXPECT_FALSE(Searched());
    Enter(); // a second Enter is the user's
    EXPECT_TRUE(Searched());
}

TEST_F(InputMethodTest, EnterAfterAnInputMethodSwallowedItsKeySearches)
{
    TFZel& form = OpenReady();
    Preedit(form.Edit1, QStringLiteral("にほん"));
    Commit(form.Edit1, QStringLiteral("日本"));
    QTest::qWait(300); // the committing Enter never reached the window
    Enter();
    EXPECT_TRUE(Searched());
}

TEST_F(InputMethodTest, EscDuringAConversionLeavesTheBox)
{
    TFZel& form = OpenReady();
    form.Edit1->setText(QStringLiteral("k"));
    Enter();
    ASSERT_TRUE(Searched());
    Preedit(form.Edit1, QStringLiteral("ご"));
    QTest::keyClick(form.Edit1, Qt::Key_Escape); // cancels the conversion only
    EXPECT_TRUE(Searched());
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("k"));
    Preedit(form.Edit1, QString()); // the input method drops its pre-edit
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(Searched());
    EXPECT_TRUE(form.Edit1->text().isEmpty());
}

TEST_F(InputMethodTest, AConversionLeftBehindEndsWithTheFocus)
{
    // An input method that drops its pre-edit without a word must not keep
    // Enter from searching for ever: leaving the box ends the conversion.
    TFZel& form = OpenReady();
    form.Edit1->setText(QStringLiteral("k"));
    Preedit(form.Edit1, QStringLiteral("に"));
    form.Sgrid->setFocus();
    QTest::keyClick(form.Sgrid, Qt::Key_Return); // in the grid, Enter is never the input method's
    EXPECT_TRUE(Searched());
    QTest::keyClick(form.Sgrid, Qt::Key_Escape);
    ASSERT_FALSE(Searched());
    form.Edit1->setText(QStringLiteral("k"));
    form.Edit1->setFocus();
    Enter();
    EXPECT_TRUE(Searched());
}

TEST_F(InputMethodTest, DirectCommitsLeaveEnterAlone)
{
    // A commit without a conversion (a kana typed straight in) ends nothing.
    TFZel& form = OpenReady();
    Commit(form.Edit1, QStringLiteral("日本語"));
    Enter();
    EXPECT_TRUE(Searched());
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
}

// ---- The platform for the session ---------------------------------------

struct PlatformCase {
    const char* name;
    std::map<std::string, QByteArray> env;
    QByteArray chosen;
    bool xAnswers = true; // whether a server is behind DISPLAY
};

void PrintTo(const PlatformCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlatformTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformTest, ChoosesXcbOnlyForAWaylandSessionWithAnXServerAndNoChoiceMade)
{
    const auto& env = GetParam().env;
    const bool xAnswers = GetParam().xAnswers;
    const QByteArray chosen = ChosenPlatform(
        [&env](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? QByteArray() : it->second;
        },
        [xAnswers](const QByteArray&) { return xAnswers; });
    EXPECT_EQ(chosen, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformTest,
    ::testing::Values(
        PlatformCase{"WaylandDisplayAndX",
                     {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                     "xcb;wayland"},
        PlatformCase{
            "SessionTypeAndX", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb;wayland"},
        PlatformCase{"WaylandWithoutX", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        // DISPLAY names a server that is not there: Wayland at once.
        PlatformCase{"WaylandAndAStaleDisplay",
                     {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":77"}},
                     "wayland",
                     false},
        PlatformCase{
            "WaylandWithEmptyDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, ""},
        PlatformCase{
            "UserChoseWayland",
            {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
            ""},
        PlatformCase{
            "UserChoseOffscreen",
            {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
            ""},
        PlatformCase{"X11Session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, ""},
        PlatformCase{"TtySession", {{"XDG_SESSION_TYPE", "tty"}}, ""},
        PlatformCase{"NothingSet", {}, ""},
        PlatformCase{"EmptyWaylandDisplay",
                     {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}},
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Memory -------------------------------------------------------------

constexpr std::size_t kLargeBytes = 3 * kKeptBufferBytes;

class MemoryTest : public DesktopTest {
protected:
    // Long entries. Searched where it lies, a term file's hits are read
    // back from it when drawn; in UTF-16 (searched in a UTF-8 copy) their
    // texts fill the grid's arena.
    void WriteLargeTerms(bool utf16 = false)
    {
        const QByteArray second(4000, 'v');
        QByteArray terms;
        terms.reserve(static_cast<qsizetype>(kLargeBytes) + 5000);
        for (int i = 0; static_cast<std::size_t>(terms.size()) < kLargeBytes; ++i)
            terms += "big" + QByteArray::number(i) + " " + second + "\r\n";
        terms += "small x\r\n";
        if (utf16) {
            const QString text = QString::fromLatin1(terms);
            terms = QByteArray("\xff\xfe", 2) +
                    QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        }
        WriteTerms(terms);
    }
};

TEST_F(MemoryTest, ATermFileSearchedWhereItLiesLeavesItsHitsThere)
{
    WriteLargeTerms();
    TFZel& form = Open();
    Search(QStringLiteral("big"));
    const int hits = unit_->HitCount;
    ASSERT_GT(hits, 10000);
    // A few words a hit, not its 4 KB; and the table holds none of the file.
    EXPECT_LT(form.Sgrid->ReservedBytes(), static_cast<std::size_t>(hits) * 16 + (64 << 10));
    EXPECT_LT(unit_->Terms.ReservedBytes(), kKeptBufferBytes);
    EXPECT_EQ(form.Sgrid->CellText(0, hits - 1), QStringLiteral("big%1").arg(hits - 1));
    EXPECT_EQ(form.Sgrid->CellText(1, hits - 1), QString(4000, QLatin1Char('v')));
    // Its name given to another file, the one searched is still read.
    ASSERT_TRUE(QFile::rename("word.txt", "old.txt"));
    WriteTerms("big0 changed\r\n");
    EXPECT_EQ(form.Sgrid->CellText(0, 1), QStringLiteral("big1"));
    // The file searched changed where its hits stand: cells not drawn
    // before go blank rather than show what now stands there.
    QFile old(work_.filePath("old.txt"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    const QByteArray changed = old.readAll().replace('v', 'w');
    ASSERT_TRUE(old.seek(0));
    ASSERT_EQ(old.write(changed), changed.size());
    old.close();
    EXPECT_EQ(form.Sgrid->RowText(50), QString());
    EXPECT_EQ(form.Sgrid->CellText(0, 51), QString());
    // Cut short, the same.
    ASSERT_TRUE(old.resize(100));
    EXPECT_EQ(form.Sgrid->CellText(0, 52), QString());
}

TEST_F(MemoryTest, ASmallSearchAfterALargeOneGivesTheMemoryBack)
{
    WriteLargeTerms(true);
    TFZel& form = Open();
    Search(QStringLiteral("big"));
    ASSERT_GT(unit_->HitCount, 10000);
    EXPECT_GE(form.Sgrid->ReservedBytes(), kLargeBytes);
    // UTF-16 is read whole into the table; the next file, streamed, lets it go.
    WriteTerms("small x\r\nother y\r\n");
    Search(QStringLiteral("small"));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("small"));
    EXPECT_LT(form.Sgrid->ReservedBytes(), kKeptBufferBytes);
    EXPECT_LT(unit_->Terms.ReservedBytes(), kKeptBufferBytes);
}

struct CompactCase {
    const char* name;
    std::function<void(TFZel&)> act;
};

void PrintTo(const CompactCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackTo110Test : public MemoryTest, public ::testing::WithParamInterface<CompactCase> {};

TEST_P(BackTo110Test, TheCompactWindowHoldsNoLargeBuffers)
{
    WriteLargeTerms();
    TFZel& form = Open();
    Search(QStringLiteral("big"));
    ASSERT_EQ(form.height(), 280);
    GetParam().act(form);
    ASSERT_EQ(form.height(), 110);
    EXPECT_LT(form.Sgrid->ReservedBytes(), kKeptBufferBytes);
    EXPECT_LT(unit_->Terms.ReservedBytes(), kKeptBufferBytes);
    // And the window goes on searching the large file.
    Search(QStringLiteral("small"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BackTo110Test,
    ::testing::Values(CompactCase{"Esc",
                                  [](TFZel& f) { QTest::keyClick(f.Edit1, Qt::Key_Escape); }},
                      CompactCase{"NothingFound",
                                  [](TFZel& f) {
                                      f.Edit1->setText(QStringLiteral("zzzzzzzz"));
                                      QTest::keyClick(f.Edit1, Qt::Key_Return);
                                  }},
                      CompactCase{"FileGone",
                                  [](TFZel& f) {
                                      QDir here;
                                      ASSERT_TRUE(here.rename("word.txt", "kept.txt"));
                                      QTest::keyClick(f.Edit1, Qt::Key_Return);
                                      ASSERT_TRUE(here.rename("kept.txt", "word.txt"));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryTest, ResetAfterAMillionShortHitsKeepsNoPlacesForBlankCells)
{
    // The row count stays after a reset, but its blank cells need no memory.
    QByteArray terms;
    for (int i = 0; i < 1100000; ++i)
        terms += "b" + QByteArray::number(i) + " x\r\n";
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("b"));
    ASSERT_EQ(unit_->HitCount, 1100000);
    EXPECT_GT(form.Sgrid->ReservedBytes(), kKeptBufferBytes);
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    EXPECT_EQ(form.Sgrid->RowCount(), 1100000);
    EXPECT_TRUE(form.Sgrid->CellText(0, 1099999).isEmpty());
    EXPECT_LT(form.Sgrid->ReservedBytes(), kKeptBufferBytes);
}

#ifndef _WIN32 // the address-space limit (RLIMIT_AS) and /proc are POSIX's and Linux's
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Lowers the address-space limit for the scope, so that a large allocation
// fails here as it would on a machine without the memory.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        ok_ = getrlimit(RLIMIT_AS, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (ok_)
            setrlimit(RLIMIT_AS, &saved_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

std::size_t AddressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    return 0;
}

TEST_F(MemoryTest, OutOfMemoryShowsAShortMessageAndTheWindowGoesOn)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    // A hit whose second field is 64 MiB long must be held whole to be
    // shown, which the lowered limit does not allow.
    WriteTerms("k1 to_go\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("to"));
    ASSERT_EQ(form.height(), 280);
    WriteFile(work_.filePath("huge.txt"), "h1 " + QByteArray(64 << 20, 'x') + "\r\n");
    unit_->TermFileName = QStringLiteral("huge.txt");
    const std::size_t inUse = AddressSpaceInUse();
    ASSERT_GT(inUse, 0u);
    {
        AddressSpaceLimit limit(inUse + (std::size_t{16} << 20));
        ASSERT_TRUE(limit.ok());
        Search(QStringLiteral("x"));
    }
    EXPECT_EQ(errors_, QStringList{QStringLiteral("メモリが足りません。")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.height(), 110);
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    EXPECT_EQ(form.Sgrid->RowCount(), 1);
    // The window goes on.
    unit_->TermFileName = QStringLiteral("word.txt");
    Search(QStringLiteral("to"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("to go"));
    EXPECT_EQ(errors_.size(), 1);
}
#endif

// Several glossaries picked at once in the dialog itself, as a user picks
// them with Ctrl held: the first is FILE, the rest are kept whole.
TEST_F(DesktopTest, OpenDialogTakesSeveralGlossaries)
{
    WriteFile(work_.filePath("word.txt"), "a b\r\n");
    WriteFile(work_.filePath("team.tsv"), "a\tb\n");
    TFZel& form = Open();
    WhenDialogShows(&form, [&](QFileDialog* dialog) {
        dialog->setDirectory(work_.path());
        // As the dialog writes several picked names, and a user may type them.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("\"word.txt\" \"team.tsv\""));
        static_cast<QDialog*>(dialog)->accept();
    });
    form.Sb1Click();
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("word.txt"));
    EXPECT_EQ(unit_->MoreFiles.size(), 1);
    EXPECT_TRUE(unit_->MoreFiles.value(0).endsWith(QStringLiteral("/team.tsv")))
        << unit_->MoreFiles.join(' ').toStdString();
}

} // namespace
} // namespace glossik::ui::test
