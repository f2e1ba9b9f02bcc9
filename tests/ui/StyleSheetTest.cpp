// The window keeps its colours under an application style sheet as it does
// under a palette: with a dark sheet in force, the grid's lines, its cells
// and the status line's background look as they do without one.

#include "WindowFixture.h"

#include <QApplication>
#include <QImage>

namespace glossik::ui::test {
namespace {

class StyleSheetTest : public WindowFixture {
protected:
    void TearDown() override
    {
        WindowFixture::TearDown();
        qApp->setStyleSheet(QString());
    }

    // The colours at the probe points of a window searched for "a".
    QList<QRgb> Probe(const QString& sheet)
    {
        form_.reset();
        qApp->setStyleSheet(sheet);
        TFZel& form = Open();
        Search(QStringLiteral("a"));
        EXPECT_GE(unit_->HitCount, 3);
        const QImage shot = form.grab().toImage();
        const QPoint grid = form.Sgrid->viewport()->mapTo(&form, QPoint(0, 0));
        const QPoint status = form.Lb_ex->mapTo(&form, QPoint(0, 0));
        const int row = StringGrid::kRowHeight + 1;
        const QList<QPoint> points = {
            grid + QPoint(100, 2 * row - 1),                      // the line under row 2
            grid + QPoint(StringGrid::kColumnWidth, 2 * row + 5), // the line between columns
            grid + QPoint(150, 3 * row - 3),                      // a cell, below its text
            status + QPoint(form.Lb_ex->width() - 4, 2),          // the status line, past its text
        };
        QList<QRgb> colours;
        for (const QPoint& p : points)
            colours << shot.pixel(p * shot.devicePixelRatio());
        return colours;
    }
};

TEST_F(StyleSheetTest, ADarkApplicationSheetLeavesTheGridAndStatusAsTheyAre)
{
    WriteTerms("alpha one\r\nbeta two\r\ngamma three\r\ndelta four\r\n");
    const QList<QRgb> plain = Probe(QString());
    ASSERT_EQ(plain[0], QColor(0xA0, 0xA0, 0xA0).rgb()) << "the grid line as the palette draws it";
    ASSERT_EQ(plain[2], QColor(Qt::white).rgb());
    for (const char* sheet :
         {"QWidget { background: #202020; color: #dddddd; }",
          "* { background-color: black; color: white; gridline-color: #1b1b1b; }",
          "QTableView { background: #202020; } QLabel { background: red; }"}) {
        SCOPED_TRACE(sheet);
        const QList<QRgb> styled = Probe(QString::fromLatin1(sheet));
        for (qsizetype i = 0; i < plain.size(); ++i)
            EXPECT_EQ(QColor(styled[i]).name().toStdString(), QColor(plain[i]).name().toStdString())
                << "probe " << i;
    }
}

} // namespace
} // namespace glossik::ui::test
