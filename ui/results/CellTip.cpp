#include "results/CellTip.h"

#include "results/VisibleText.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

namespace glossik::ui {
namespace {

// More characters than any screen shows: a longer field is cut here before
// it is laid out, so that a field of megabytes costs no more than this.
constexpr qsizetype kLongest = 20000;

// The field's lines at most width pixels wide, at most maxLines of them;
// cut says whether any text was left over.
QStringList Lines(const QString& field, const QFont& font, int width, int maxLines, bool& cut)
{
    const QString text = field.left(kLongest);
    cut = text.size() < field.size();
    QStringList lines;
    if (text.isEmpty())
        return {QString()};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == maxLines) {
            cut = true;
            break;
        }
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace

QString CellTipText(const QString& first, const QString& second, const QFont& font, QSize room)
{
    const QFontMetrics metrics(font);
    // Room for "…" at the end of a cut line.
    const int width =
        std::max(room.width() - metrics.horizontalAdvance(QStringLiteral("…")), metrics.maxWidth());
    int linesLeft = std::max(room.height() / std::max(metrics.lineSpacing(), 1), 2);
    QStringList shown;
    for (const QString* field : {&first, &second}) {
        // The second field keeps at least one line, however long the first.
        const int maxLines = field == &first ? std::max(linesLeft - 1, 1) : linesLeft;
        bool cut = false;
        QStringList lines = Lines(Visible(*field), font, width, maxLines, cut);
        linesLeft -= int(lines.size());
        for (QString& line : lines)
            line = line.toHtmlEscaped();
        if (cut)
            lines.back() += QStringLiteral("…");
        shown << lines.join(QStringLiteral("<br>"));
    }
    return QStringLiteral("<p style=\"white-space:pre\">%1<br>%2</p>").arg(shown[0], shown[1]);
}

} // namespace glossik::ui
