/*
 * Drives the main window with synthetic keys, clicks, presses at window positions and menu
 * actions, then checks what the user would see together with the search state in unit_. The
 * window's height tells whether results are open: 280 with them, 110 without. Tests that need
 * terms write the file before Open() and then search. Menu actions are queued, so their effects
 * are checked after processEvents(), while handlers called directly, such as R1Click(), take
 * effect at once.
 */
#include "WindowFixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace glossik::ui::test {
namespace {

// The status line at rest: expected after a reset, and wherever a test has to show that no search
// ran.
const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");

class BehaviourTest : public WindowFixture {
protected:
    // Leaves two hits for "to": k1 by "to_go" and k2 by "into", where the match lies inside the
    // word; "other" does not contain it. The height is checked with EXPECT because GoogleTest's
    // ASSERT macros return without a value and cannot be used in a function that returns one.
    TFZel& OpenWithHits()
    {
        WriteTerms("k1 to_go\r\nk2 into\r\nk3 other\r\n");
        TFZel& form = Open();
        Search(QStringLiteral("to"));
        EXPECT_EQ(form.height(), 280);
        return form;
    }
};

struct KeyCase {
    const char* name;
    bool focusInGrid;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyTest : public BehaviourTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, EnterSearchesAndEscResetsWhereverTheFocusIs)
{
    WriteTerms("k1 to_go\r\nk2 x\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("to"));
    // The cast gives both branches of the conditional a common type; the grid and the search box
    // are different classes.
    QWidget* focus = GetParam().focusInGrid ? static_cast<QWidget*>(form.Sgrid) : form.Edit1;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
    EXPECT_EQ(form.height(), 280);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(form.height(), 110);
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    // In the grid case this also shows that Esc moves the focus back to the search box.
    EXPECT_EQ(form.focusWidget(), form.Edit1);
}

INSTANTIATE_TEST_SUITE_P(Focus, KeyTest,
                         ::testing::Values(KeyCase{"SearchBox", false}, KeyCase{"Grid", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BehaviourTest, ResetBlanksTheHitRowsAndKeepsTheCounts)
{
    TFZel& form = OpenWithHits();
    ASSERT_EQ(unit_->HitCount, 2);
    // The focus is moved off the search box first, so that the last check proves the reset brings
    // it back.
    form.Sgrid->setFocus();
    form.R1Click();
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    EXPECT_EQ(form.height(), 110);
    EXPECT_TRUE(unit_->SearchText.empty());
    EXPECT_TRUE(form.Sgrid->Cell(0, 0).empty());
    EXPECT_TRUE(form.Sgrid->Cell(1, 1).empty());
    // Only the cells and the search text are cleared. After a reset a HitCount above zero
    // therefore does not mean that the rows hold any text.
    EXPECT_EQ(unit_->HitCount, 2);
    EXPECT_EQ(form.Sgrid->RowCount(), 2);
    EXPECT_EQ(form.focusWidget(), form.Edit1);
}

TEST_F(BehaviourTest, ModeSwitchTogglesCaptionAndHintWithoutSearching)
{
    TFZel& form = OpenWithHits();
    const QString status = form.Lb_ex->text();
    QTest::mouseClick(form.Sb2, Qt::LeftButton);
    EXPECT_EQ(unit_->PrefixMode, 1);
    // The caption shows the mode in force, the hint the mode that the next click changes to.
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("前"));
    EXPECT_EQ(form.Sb2->Hint(), QStringLiteral("正規検索に変更"));
    EXPECT_EQ(form.Lb_ex->text(), status);
    QTest::mouseClick(form.Sb2, Qt::LeftButton);
    EXPECT_EQ(unit_->PrefixMode, 0);
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("正"));
    EXPECT_EQ(form.Sb2->Hint(), QStringLiteral("前方検索に変更"));
}

TEST_F(BehaviourTest, OpenDialogChoosesAFileInAnotherFolder)
{
    WriteTerms("here x\r\n");
    QTemporaryDir other;
    WriteFile(other.filePath("glossary.txt"), "there x\r\n");
    TFZel& form = Open();
    QStringList presets;
    // Runs at each opening of the dialog and records the preset before counting: the first call
    // sees a size of 1 and answers with the other folder's file, the second sees 2 and cancels.
    OpenDialog::SetTestAnswer([&](const OpenDialog& dialog) -> std::optional<QString> {
        presets << dialog.FileName();
        return presets.size() == 1 ? std::optional<QString>(other.filePath("glossary.txt"))
                                   : std::nullopt;
    });
    form.Sb1Click();
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("glossary.txt"));
    // TermFileName holds no folder, so the search proves that the folder changed as well: "x" is
    // in both files, but only the chosen one gives "there".
    Search(QStringLiteral("x"));
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("there"));
    form.Open1->trigger(); // cancelled: nothing changes
    QCoreApplication::processEvents();
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("glossary.txt"));
    // The first opening had no preset; the second offered the full path of the file chosen before.
    EXPECT_EQ(presets, (QStringList{QString(), other.filePath("glossary.txt")}));
}

TEST_F(BehaviourTest, ClosePressReleasedOffThePictureDoesNotClose)
{
    TFZel& form = Open();
    const QPoint onClose(430, 10);
    Press(onClose);
    EXPECT_FALSE(form.Img_ex1->isVisible());
    EXPECT_TRUE(form.Img_ex2->isVisible());
    // Off the picture but still in the window: the release brings back the normal look and gives
    // up the close.
    Release({200, 60});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Img_ex1->isVisible());
    // Closing writes the settings, so a missing file shows that no close was begun.
    EXPECT_FALSE(QFile::exists(IniPath()));
    Press(onClose);
    Release(onClose);
    EXPECT_FALSE(form.isVisible()); // a release over the picture closes
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
}

TEST_F(BehaviourTest, SearchPictureStaysPressedUntilThePointerCrossesTheBanner)
{
    WriteTerms("k1 to_go\r\n");
    TFZel& form = Open();
    const QPoint onSearch(380, 35);
    Press(onSearch);
    Release(onSearch); // empty box: no search
    // The release alone does not restore the normal picture; the move over the banner below does.
    EXPECT_FALSE(form.Image3->isVisible());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    form.Edit1->setText(QStringLiteral("to"));
    Press(onSearch); // lands on the pressed picture, which acts as the normal one
    Release(onSearch);
    EXPECT_EQ(form.height(), 280);
    EXPECT_FALSE(form.Image3->isVisible());
    Move({200, 60});
    EXPECT_TRUE(form.Image3->isVisible());
    EXPECT_FALSE(form.Image4->isVisible());
    // Brings the height back to 110, so that 280 below can only come from a new search.
    form.R1Click();
    form.Edit1->setText(QStringLiteral("to"));
    Press(onSearch);
    Release({900, 700}); // released far outside: the search runs all the same
    EXPECT_EQ(form.height(), 280);
    EXPECT_FALSE(form.Image3->isVisible());
}

TEST_F(BehaviourTest, RightClickOnAPictureOpensTheMenuAndRunsNoCommand)
{
    TFZel& form = Open();
    const auto menuShown = CloseMenuSoon(form);
    Press({410, 10}, Qt::RightButton);
    Release({410, 10}, Qt::RightButton);
    // Keeps the event loop running for a while, so that a command wrongly set off by the right
    // button would have time to show its effect.
    QTest::qWait(400);
    EXPECT_TRUE(*menuShown);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(form.Img_mn1->isVisible()); // the pressed look stays
}

TEST_F(BehaviourTest, DragOnTheBannerMovesTheWindowAndTheGridDoesNot)
{
    TFZel& form = OpenWithHits();
    const QPoint start = form.pos();
    Press({40, 60});
    // A drag by (40, 30), from (40, 60) to (80, 90). Once the window has followed by that much,
    // the same pointer position is (40, 60) within it again, which is where the release is given.
    Move({80, 90});
    Release({40, 60});
    EXPECT_EQ(form.pos(), start + QPoint(40, 30));
    // Both points lie below the closed height of 110, so the test needs the window opened out by
    // hits.
    for (QPoint elsewhere : {QPoint(100, 150), QPoint(100, 260)}) { // grid, status bar
        const QPoint before = form.pos();
        Press(elsewhere);
        Move(elsewhere + QPoint(30, 20));
        Release(elsewhere + QPoint(30, 20));
        EXPECT_EQ(form.pos(), before);
    }
}

} // namespace
} // namespace glossik::ui::test

namespace glossik::ui::test {
namespace {

class CommandTest : public WindowFixture {};

TEST_F(CommandTest, MinimiseAndRestoreKeepPlaceAndContents)
{
    WriteTerms("k1 to_go\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("to"));
    const QPoint place = form.pos();
    form.M1->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isMinimized());
    form.showNormal();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(form.pos(), place);
    EXPECT_EQ(form.height(), 280);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1件検索されました。"));
}

TEST_F(CommandTest, ContextMenuKeyOpensTheMenu)
{
    TFZel& form = Open();
    const auto menuShown = CloseMenuSoon(form);
    // Sent as a keyboard request straight to the search box, with the point given both in the box
    // and on the screen.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          form.Edit1->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(form.Edit1, &key);
    EXPECT_TRUE(*menuShown);
    // The count includes the two separators, so there are 14 commands. A new item changes both
    // this number and the list below, and needs a mnemonic letter after "&" that no other item
    // uses.
    EXPECT_EQ(form.PopupMenu1->actions().size(), 16);
    QStringList captions;
    for (QAction* a : form.PopupMenu1->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"検索(&S)", "再検索(&R)", "逐次検索(&I)", "検索履歴を消去(&H)",
                                     "詳細を表示(&D)", "文中の用語(&B)", "表記の同一視(&F)",
                                     "活用形も検索(&K)", "-", "開く(&O)", "用語を追加(&A)…",
                                     "用語ファイルの一覧(&G)…", "常に手前に表示(&T)", "-",
                                     "最小化(&M)", "閉じる(&Q)"}));
}

TEST_F(CommandTest, DoublePressOnTheBannerMovesNothingMore)
{
    TFZel& form = Open();
    const QPoint start = form.pos();
    // Sent to the native window at the point where the drag test starts; the presses come without
    // movement, so the window must stay exactly where it was.
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, InWindow({40, 60}));
    EXPECT_EQ(form.pos(), start);
}

TEST_F(CommandTest, MenuCommandsRunAfterTheMenuCloses)
{
    WriteTerms("k1 to_go\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("to"));
    form.Find1->trigger();
    EXPECT_EQ(form.height(), 110); // queued: nothing yet
    QCoreApplication::processEvents();
    EXPECT_EQ(form.height(), 280);
    form.R1->trigger();
    // Each triggered action needs its own pass of the event loop before its effect can be checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.height(), 110);
    form.Close1->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace glossik::ui::test
