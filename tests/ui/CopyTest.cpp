// Copying a hit: Ctrl+C the row, a key for each field alone from the box
// or the grid, a double-click for the target; and the grid's focus mark.

#include "WindowFixture.h"

#include <QClipboard>

namespace glossik::ui::test {
namespace {

class CopyTest : public WindowFixture {
protected:
    TFZel& OpenWithHits()
    {
        WriteTerms(
            Cp932("表計算 ひょうけいさん_spreadsheet\r\n表 ひょう_table\r\n保存 ほぞん_save\r\n"));
        TFZel& form = Open();
        Search(QStringLiteral("表"));
        EXPECT_EQ(unit_->HitCount, 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        return form;
    }
};

struct CopyCase {
    const char* name;
    bool inGrid; // else the focus stays in the search box
    int row;     // selected before the key
    QKeyCombination key;
    const char* copied;
};

class CopyKeyTest : public CopyTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyKeyTest, TheKeyCopiesItsPartOfTheSelectedRow)
{
    const CopyCase& c = GetParam();
    TFZel& form = OpenWithHits();
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(c.row, 0));
    QWidget* target = c.inGrid ? static_cast<QWidget*>(form.Sgrid) : form.Edit1;
    target->setFocus();
    QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.copied));
    // The box keeps its text: the key was the window's, not a letter typed.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("表"));
}

constexpr QKeyCombination kCtrlC{Qt::ControlModifier, Qt::Key_C};

INSTANTIATE_TEST_SUITE_P(
    Keys, CopyKeyTest,
    ::testing::Values(CopyCase{"TargetFromTheBox", false, 0, TFZel::kCopyTargetKey,
                               "ひょうけいさん spreadsheet"},
                      CopyCase{"TargetFromTheGrid", true, 1, TFZel::kCopyTargetKey, "ひょう table"},
                      CopyCase{"SourceFromTheBox", false, 1, TFZel::kCopySourceKey, "表"},
                      CopyCase{"SourceFromTheGrid", true, 0, TFZel::kCopySourceKey, "表計算"},
                      CopyCase{"CtrlCInTheGridCopiesTheRow", true, 1, kCtrlC, "表\tひょう table"},
                      // Nothing selected in the box: Ctrl+C there is the box's, as ever.
                      CopyCase{"CtrlCInTheBoxIsTheBoxs", false, 1, kCtrlC, "before"},
                      // Below the hits: a blank row holds nothing to copy.
                      CopyCase{"NoHitRow", true, 5, TFZel::kCopyTargetKey, "before"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTest, NothingIsCopiedWithoutHitsOnShow)
{
    TFZel& form = OpenWithHits();
    QTest::keyClick(form.Edit1, Qt::Key_Escape); // the rows stay, blank
    QTest::keyClick(form.Edit1, TFZel::kCopyTargetKey.key(),
                    TFZel::kCopyTargetKey.keyboardModifiers());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Search(QStringLiteral("nothing"));
    QTest::keyClick(form.Edit1, TFZel::kCopySourceKey.key(),
                    TFZel::kCopySourceKey.keyboardModifiers());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(CopyTest, ADoubleClickCopiesTheTargetOfTheRowClicked)
{
    TFZel& form = OpenWithHits();
    QWidget* cells = form.Sgrid->viewport();
    for (int column : {0, 1}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QPoint at = form.Sgrid->visualRect(form.Sgrid->model()->index(1, column)).center();
        // As the window gets it: a click, then the second press as a double-click.
        const QPoint inForm = cells->mapTo(&form, at);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, inForm);
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, inForm);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ひょう table")) << column;
    }
    EXPECT_EQ(form.height(), TFZel::kExpandedHeight);
}

// The selected row is highlighted wherever the focus is; with the focus in
// the grid it carries a dotted frame as well, and only that row changes.
TEST_F(CopyTest, TheGridShowsWhereTheFocusIs)
{
    TFZel& form = OpenWithHits();
    StringGrid* grid = form.Sgrid;
    grid->setCurrentIndex(grid->model()->index(1, 0));
    form.Edit1->setFocus();
    QCoreApplication::processEvents();
    const QImage away = grid->viewport()->grab().toImage();
    grid->setFocus();
    QCoreApplication::processEvents();
    const QImage here = grid->viewport()->grab().toImage();
    ASSERT_EQ(away.size(), here.size());
    const QRect row = grid->visualRect(grid->model()->index(1, 0))
                          .united(grid->visualRect(grid->model()->index(1, 1)));
    int changedInRow = 0, changedElsewhere = 0;
    const qreal scale = here.devicePixelRatio();
    for (int y = 0; y < here.height(); ++y)
        for (int x = 0; x < here.width(); ++x)
            if (away.pixel(x, y) != here.pixel(x, y))
                ++(row.contains(QPoint(int(x / scale), int(y / scale))) ? changedInRow
                                                                        : changedElsewhere);
    EXPECT_GT(changedInRow, 100);
    EXPECT_EQ(changedElsewhere, 0);
    form.Edit1->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->viewport()->grab().toImage(), away);
}

} // namespace
} // namespace glossik::ui::test
