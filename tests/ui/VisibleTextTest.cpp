// Controls and invisible format characters in a field are drawn as marks:
// U+009C once hid the rest of its cell, and the bidirectional ones reorder
// what follows them.

#include "results/VisibleText.h"
#include "WindowFixture.h"

#include <QImage>

namespace glossik::ui::test {
namespace {

TEST(VisibleText, EachInvisibleCharacterBecomesOneMark)
{
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"plain 日本語", u"plain 日本語"},
        {u"a\u009Cb", u"a\u25AFb"},
        {u"\u001B[31mred", u"\u241B[31mred"},
        {u"tab\tand\nline", u"tab\u2409and\u240Aline"},
        {u"del\u007F", u"del\u2421"},
        {u"abc\u202Efed", u"abc\u25AFfed"},
        {u"\u2066iso\u2069", u"\u25AFiso\u25AF"},
        {u"zero\u200Bwidth\u200Djoin\uFEFF", u"zero\u25AFwidth\u25AFjoin\u25AF"},
        {u"line\u2028para\u2029", u"line\u25AFpara\u25AF"},
        {u"\U00020BB7 stays", u"\U00020BB7 stays"}, // a surrogate pair is no control
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString shown = Visible(text);
        EXPECT_EQ(shown, QString::fromUtf16(c.shown)) << text.toStdString();
        EXPECT_EQ(shown.size(), text.size()) << "marks keep the matched ranges in place";
    }
}

class VisibleCellTest : public WindowFixture {
protected:
    // The first row's first cell as drawn after a search for the second field.
    QImage FirstCell(const QByteArray& entry)
    {
        WriteTerms(entry + " target\r\n");
        Open();
        Search(QStringLiteral("target"));
        StringGrid* grid = form_->Sgrid;
        EXPECT_EQ(grid->RowCount(), 1);
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        return grid->viewport()->grab(cell).toImage();
    }
};

TEST_F(VisibleCellTest, TextAfterAControlIsDrawnAsAfterItsMark)
{
    // Drawn as the same cell with the mark written in its place.
    EXPECT_EQ(FirstCell("ab\xC2\x9C"
                        "cd"),
              FirstCell("ab\xE2\x96\xAF"
                        "cd"));
    EXPECT_EQ(FirstCell("ab\xE2\x80\xAE"
                        "cd"),
              FirstCell("ab\xE2\x96\xAF"
                        "cd"));
    EXPECT_NE(FirstCell("ab\xE2\x96\xAF"
                        "cd"),
              FirstCell("ab\xE2\x96\xAF"));
}

} // namespace
} // namespace glossik::ui::test
