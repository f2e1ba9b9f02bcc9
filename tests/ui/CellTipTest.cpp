// The tooltip of a huge cell stays on the screen: a field of 100,000
// characters, with or without blanks, in either column, Latin or Japanese.

#include "results/CellTip.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>

namespace glossik::ui::test {
namespace {

// Runs searches whose single hit has a cell of about 100,000 characters, and checks that its
// tooltip stays within the primary screen. Each case writes a one-line term file, opens the window
// and searches; TipAt then sends a tooltip event to the cell in row 0 and finds the window that
// appears. A separate test calls CellTipText directly with a fixed font and a 400 by 300 room, so
// its limits don't depend on the screen.
class CellTipTest : public WindowFixture {
protected:
    // Rests the pointer on the cell; returns the tip's window, or null.
    QWidget* TipAt(int column, int row)
    {
        // Qt hides a tip after a short delay, so wait until it is gone; otherwise the tip of the
        // previous case could be taken for this one's.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 20000));
        StringGrid* grid = form_->Sgrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        const QPoint at = cell.topLeft() + QPoint(20, 10);
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        if (!QToolTip::isVisible())
            return nullptr;
        // QTipLabel is private to Qt, so the tip can only be recognised by its class name.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        return nullptr;
    }
};

TEST_F(CellTipTest, HugeCellsTipFitsTheScreen)
{
    const QByteArray huge(100000, 'w');
    QByteArray spaced;
    while (spaced.size() < 100000)
        spaced += "word_and_more_"; // shown with blanks
    // 日本語 repeated, as UTF-8.
    QByteArray japanese;
    // Nine bytes, three characters a turn: 33,334 turns give 300,006 bytes, or 100,002 characters.
    while (japanese.size() < 300000)
        japanese += "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
    struct Case {
        const char* name;
        QByteArray first, second;
        int column;
        const char* search;
    };
    const Case cases[] = {
        {"SecondWithoutBlanks", "head", huge, 1, "head"},
        {"SecondWithBlanks", "head", spaced, 1, "head"},
        {"FirstHuge", huge, "tail", 0, "tail"},
        {"BothHuge", huge, huge, 1, "www"},
        {"Japanese", "head", japanese, 1, "head"},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTerms(c.first + " " + c.second + "\r\n");
        Open();
        Search(QString::fromLatin1(c.search));
        // One line is one hit however often the text occurs in it, as "www" does in BothHuge, so
        // row 0 is the row to point at.
        ASSERT_EQ(unit_->HitCount, 1);
        QWidget* tip = TipAt(c.column, 0);
        ASSERT_NE(tip, nullptr);
        EXPECT_LE(tip->width(), screen.width());
        EXPECT_LE(tip->height(), screen.height());
        // The size alone would pass a tip that hangs over an edge; this checks its position too.
        EXPECT_TRUE(screen.contains(tip->frameGeometry()))
            << "tip at " << tip->x() << ',' << tip->y() << ' ' << tip->width() << 'x'
            << tip->height() << " on a screen of " << screen.width() << 'x' << screen.height();
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("…")));
    }
}

// A field that fits is shown whole, however narrow the room.
TEST(CellTipText, ShortFieldsAreWholeAndLongOnesCut)
{
    const QFont font = QToolTip::font();
    const QString tip = CellTipText("head", "a <b> c", font, QSize(400, 300));
    EXPECT_EQ(tip, "<p style=\"white-space:pre\">head<br>a &lt;b&gt; c</p>");
    const QString cut = CellTipText("head", QString(100000, u'w'), font, QSize(400, 300));
    const QStringList lines = cut.split("<br>");
    const QFontMetrics metrics(font);
    // Whole lines only: at a line spacing of 16, 300 pixels hold 18.
    EXPECT_LE(lines.size(), 300 / metrics.lineSpacing());
    // The first and last pieces carry the paragraph tags, which would be measured as text, so only
    // those between are checked.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(lines[i]), 400);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("…</p>")));
}

} // namespace
} // namespace glossik::ui::test
