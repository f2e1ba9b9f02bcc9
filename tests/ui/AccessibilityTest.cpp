// What a screen reader is told of each control, and the window's use by the
// keyboard alone: the mode key, the menu key, a picture button's press.

#include "WindowFixture.h"
#include "window/FormLook.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>

#include <functional>

namespace glossik::ui::test {
namespace {

using AccessibilityTest = WindowFixture;

// The returned interface belongs to Qt's accessibility cache, so callers use it and do not delete
// it.
QAccessibleInterface* Accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The control is given as a function of the form, because the cases are built when the suite is
// registered, long before a test body has opened a window to take a widget from.
struct ControlCase {
    // Becomes the test's name suffix, so it must be unique in the list and hold only ASCII
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::function<QWidget*(TFZel&)> control;
    QAccessible::Role role;
    const char* heard;       // the name
    const char* description; // the hint, empty for none
};

class ControlTest : public WindowFixture, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, HasAJapaneseNameAndItsRole)
{
    const ControlCase& c = GetParam();
    TFZel& form = Open();
    QAccessibleInterface* control = Accessible(c.control(form));
    // An assertion that stops the test, since the checks below dereference the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), c.role);
    EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(c.heard));
    // Qt compares a null and an empty QString as equal, so the cases with "" pass for either.
    EXPECT_EQ(control->text(QAccessible::Description), QString::fromUtf8(c.description));
}

// The mode button's name tells the mode in force and its description the one a press changes to,
// so that case holds only for a freshly opened window with PrefixMode 0. Image3 and Image4 are the
// normal and the pressed look of one search button: the first is the button, and the second stays
// a nameless graphic, so the button is not announced twice.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlTest,
    ::testing::Values(ControlCase{"SearchText", [](TFZel& f) -> QWidget* { return f.Edit1; },
                                  QAccessible::EditableText, "検索文字列", ""},
                      ControlCase{"SearchButton", [](TFZel& f) -> QWidget* { return f.Image3; },
                                  QAccessible::Button, "検索", "検索する"},
                      ControlCase{"Mode", [](TFZel& f) -> QWidget* { return f.Sb2; },
                                  QAccessible::Button, "検索モード：正規検索", "前方検索に変更"},
                      ControlCase{"Open", [](TFZel& f) -> QWidget* { return f.Sb1; },
                                  QAccessible::Button, "用語ファイルを開く",
                                  "用語ファイルを開きます。"},
                      ControlCase{"Minimise", [](TFZel& f) -> QWidget* { return f.Img_mn1; },
                                  QAccessible::Button, "最小化", "最小化"},
                      ControlCase{"Close", [](TFZel& f) -> QWidget* { return f.Img_ex1; },
                                  QAccessible::Button, "閉じる", "閉じる"},
                      ControlCase{"Results", [](TFZel& f) -> QWidget* { return f.Sgrid; },
                                  QAccessible::Table, "検索結果", ""},
                      ControlCase{"StatusStrip", [](TFZel& f) -> QWidget* { return f.Pl_ex; },
                                  QAccessible::StatusBar, "状態", ""},
                      ControlCase{"Status", [](TFZel& f) -> QWidget* { return f.Lb_ex; },
                                  QAccessible::StaticText, "検索文字列を入力して下さい。", ""},
                      ControlCase{"Banner", [](TFZel& f) -> QWidget* { return f.Image1; },
                                  QAccessible::Graphic, "", ""},
                      ControlCase{"PressedSearch", [](TFZel& f) -> QWidget* { return f.Image4; },
                                  QAccessible::Graphic, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessibilityTest, TheResultsNameTheirColumnsAndCells)
{
    // The line splits at its space into the two columns, and the underscore within the second
    // field is shown as a space: ひょうけいさん_spreadsheet is read out as "ひょうけいさん spreadsheet".
    WriteTerms(Cp932("表計算 ひょうけいさん_spreadsheet\r\n"));
    TFZel& form = Open();
    Search(QStringLiteral("表"));
    QAccessibleTableInterface* table = Accessible(form.Sgrid)->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("原語"));
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("訳語"));
    // The row comes before the column: this is the translation of the first hit.
    QAccessibleInterface* cell = table->cellAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("ひょうけいさん spreadsheet"));
}

// The mode's name follows the mode, whether switched by the key or the click.
TEST_F(AccessibilityTest, TheModeKeySwitchesAsTheClickDoes)
{
    TFZel& form = Open();
    QTest::keyClick(form.Edit1, TFZel::kModeKey.key(), TFZel::kModeKey.keyboardModifiers());
    EXPECT_EQ(unit_->PrefixMode, 1);
    EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("前"));
    EXPECT_EQ(form.Sb2->Hint(), QStringLiteral("正規検索に変更"));
    // Asked for again after the switch, since the name has to follow PrefixMode and not keep the
    // text it had at opening.
    EXPECT_EQ(Accessible(form.Sb2)->text(QAccessible::Name),
              QStringLiteral("検索モード：前方検索"));
    EXPECT_TRUE(form.Edit1->text().isEmpty()); // no letter typed
    // The second press goes to the grid, so the key has to work outside the search box too. The
    // mode runs 0, 1, 0 over the two key presses and is 1 again after the click.
    form.Sgrid->setFocus();
    QTest::keyClick(form.Sgrid, TFZel::kModeKey.key(), TFZel::kModeKey.keyboardModifiers());
    EXPECT_EQ(unit_->PrefixMode, 0);
    QTest::mouseClick(form.Sb2, Qt::LeftButton);
    EXPECT_EQ(unit_->PrefixMode, 1);
    EXPECT_EQ(form.Lb_ex->text(), kPrompt); // and no search ran
}

TEST_F(AccessibilityTest, ShiftF10OpensTheMenu)
{
    TFZel& form = Open();
    // Set up before the key press, so that it is ready when the menu opens; the result is read
    // through the pointer only afterwards.
    const auto menuShown = CloseMenuSoon(form);
    QTest::keyClick(form.Edit1, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(*menuShown);
}

// A screen reader's press on the search picture searches; on the close
// picture it closes.
TEST_F(AccessibilityTest, PressingAPictureButtonRunsIt)
{
    WriteTerms("abc x\r\n");
    TFZel& form = Open();
    form.Edit1->setText(QStringLiteral("abc"));
    QAccessibleActionInterface* search = Accessible(form.Image3)->actionInterface();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A mouse press swaps in the pressed picture until the pointer crosses the banner. No pointer
    // movement follows an accessible press, so nothing would bring the normal picture back.
    search->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
    EXPECT_TRUE(form.Image3->isVisible()); // no pressed look left behind
    Accessible(form.Img_ex1)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(form.isVisible());
    // The settings are written on closing, so finding FILE here shows that the press went through
    // the form's real close and did not merely hide the window.
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
}

} // namespace
} // namespace glossik::ui::test
