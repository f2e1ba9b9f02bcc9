// The detail line under the grid: off unless turned on, and then the
// selected row's glossary and comment, following the keys; kept as DET.

#include "WindowFixture.h"

namespace glossik::ui::test {
namespace {

// Each test searches two glossaries whose three hits for "file" differ in whether they carry a
// comment, and compares the detail line's text, tooltip and geometry with the selected row.
class DetailLineTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        WriteTerms("file x_one\r\n");
        // Only the first row has a third field, so one glossary gives a hit with a comment and a
        // hit without one.
        WriteFile(work_.filePath("team.tsv"),
                  "file\tファイル\tpreferencesは使わない\nfile name\tファイル名\n");
    }
    // Needs an open window, since it clicks through form_. The order of the list matters: word.txt
    // comes first, so its hit is row 0 and the team.tsv hits follow.
    void PickBoth()
    {
        OpenDialog::SetTestAnswers([this](const OpenDialog&) -> std::optional<QStringList> {
            return QStringList{work_.filePath("word.txt"), work_.filePath("team.tsv")};
        });
        form_->Sb1Click();
    }
};

TEST_F(DetailLineTest, OffTheGridIsAsItWasAndNothingIsWritten)
{
    TFZel& form = Open();
    Search(QStringLiteral("file"));
    EXPECT_FALSE(form.Lb_detail->isVisible());
    EXPECT_EQ(form.Sgrid->geometry(), QRect(0, 80, 443, 169));
    ASSERT_TRUE(form.close());
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/DET"));
}

TEST_F(DetailLineTest, OnItFollowsTheSelectionAndIsKept)
{
    TFZel& form = Open();
    PickBoth();
    form.Detail1->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.Lb_detail->isVisible());
    EXPECT_EQ(form.Sgrid->geometry(), QRect(0, 80, 443, 149));
    // The line takes its 20 pixels from the bottom of the grid: 169 - 20 = 149, and 80 + 149 = 229
    // is where it starts.
    EXPECT_EQ(form.Lb_detail->geometry(), QRect(0, 229, 443, 20));
    Search(QStringLiteral("file"));
    ASSERT_EQ(unit_->HitCount, 3);
    form.Sgrid->setFocus();
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(0, 0));
    EXPECT_EQ(form.Lb_detail->text(), QStringLiteral("word.txt"));
    QTest::keyClick(form.Sgrid, Qt::Key_Down);
    EXPECT_EQ(form.Lb_detail->text(), QStringLiteral("team.tsv　｜　preferencesは使わない"));
    EXPECT_EQ(form.Lb_detail->toolTip(), QStringLiteral("team.tsv\npreferencesは使わない"));
    // The third hit, "file name", has no comment, so the separator is left out as well.
    QTest::keyClick(form.Sgrid, Qt::Key_Down);
    EXPECT_EQ(form.Lb_detail->text(), QStringLiteral("team.tsv"));
    // Below the hits, and after a reset, it is empty.
    QTest::keyClick(form.Sgrid, Qt::Key_Escape);
    EXPECT_TRUE(form.Lb_detail->text().isEmpty());
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniValue("DET"), QStringLiteral("1"));
    TFZel& again = Open();
    EXPECT_TRUE(again.Detail1->isChecked());
    EXPECT_TRUE(again.Lb_detail->isVisible());
    again.Detail1->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(again.Lb_detail->isVisible());
    EXPECT_EQ(again.Sgrid->height(), 169);
    ASSERT_TRUE(again.close());
    // Turning the line off again stores "0"; the key is absent only while the line was never
    // turned on.
    EXPECT_EQ(IniValue("DET"), QStringLiteral("0"));
}

// A comment longer than the line is cut with an ellipsis there and whole in
// its tooltip.
TEST_F(DetailLineTest, ALongCommentIsCutAndWholeInTheTooltip)
{
    const QString comment = QString(200, u'注');
    // Emptied but still present, because PickBoth names it; the only hit is then the team.tsv one
    // at row 0.
    WriteFile(work_.filePath("word.txt"), "");
    WriteFile(work_.filePath("team.tsv"), "file\tファイル\t" + comment.toUtf8() + "\n");
    WriteIni("DET=1\n");
    TFZel& form = Open();
    PickBoth();
    Search(QStringLiteral("file"));
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(0, 0));
    EXPECT_TRUE(form.Lb_detail->text().endsWith(QChar(0x2026)))
        << form.Lb_detail->text().toStdString();
    EXPECT_LE(form.Lb_detail->fontMetrics().horizontalAdvance(form.Lb_detail->text()),
              form.Lb_detail->width());
    EXPECT_TRUE(form.Lb_detail->toolTip().endsWith(comment));
}

} // namespace
} // namespace glossik::ui::test
