// Terms in a text (文): the third mode, the marks line above the grid, and
// where each row's term stands.
#include "window/TFZel.h"

#include "results/SearchRun.h"
#include "results/StringGrid.h"
#include "widgets/SpeedButton.h"
#include "window/FormLook.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace glossik::ui {
namespace {

// Characters of the text shown before the selected row's term, so that it
// is seen in its sentence.
constexpr qsizetype kMarksContext = 8;
// Far more than the line shows: the label cuts the rest.
constexpr qsizetype kMarksSpan = 160;

// Code points in text, a surrogate pair one.
qsizetype CharsIn(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

QString Escaped(QStringView text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.isSpace() || c.category() == QChar::Other_Control ? QChar(u' ') : c;
    return shown.toHtmlEscaped();
}

} // namespace

void TFZel::InText1Click()
{
    // A search in the other mode is no answer any more.
    if (search_->Running()) {
        CancelSearch();
        ResetToCompact(kPrompt);
    }
    unit_.InText = !unit_.InText;
    ShowSearchMode();
}

void TFZel::SetInText(bool on)
{
    if (unit_.InText != on)
        InText1Click();
}

void TFZel::ShowMarksLine()
{
    InText1->setChecked(unit_.InText);
    Lb_marks->setVisible(unit_.InText);
    // The grid lies under the marks line and over the detail line.
    const int top = unit_.InText ? kMarksHeight : 0;
    const int foot = unit_.DetailLine != 0 ? kDetailHeight : 0;
    Sgrid->setGeometry(Sgrid->x(), 80 + top, Sgrid->width(), kGridHeight - top - foot);
    FillMarksLine();
}

void TFZel::FillMarksLine()
{
    if (!unit_.InText)
        return;
    const int row = std::max(0, Sgrid->currentIndex().row());
    if (places_.empty() || row >= static_cast<int>(places_.size()) || row >= Sgrid->HitRows()) {
        Lb_marks->clear();
        Lb_marks->setToolTip(QString());
        return;
    }
    const TermPlace& chosen = places_[static_cast<std::size_t>(row)];
    const qsizetype from = std::max<qsizetype>(0, chosen.offset - kMarksContext);
    const qsizetype to = std::min(searchedFor_.size(), from + kMarksSpan);
    // Each character of the span: 0 plain, 1 or 2 in a listed term (by
    // turns, so that terms side by side are told apart), 3 in the chosen
    // row's.
    std::vector<char> mark(static_cast<std::size_t>(to - from), 0);
    auto paint = [&](const TermPlace& place, char how) {
        const qsizetype b = std::max(place.offset, from);
        const qsizetype e = std::min(place.offset + place.length, to);
        for (qsizetype i = b; i < e; ++i)
            mark[static_cast<std::size_t>(i - from)] =
                std::max(mark[static_cast<std::size_t>(i - from)], how);
    };
    char turn = 1;
    for (const TermPlace& place : places_)
        if (place.offset < to && place.offset + place.length > from) {
            paint(place, turn);
            turn = turn == 1 ? 2 : 1;
        }
    paint(chosen, 3);
    QString html = from > 0 ? QStringLiteral("…") : QString();
    for (qsizetype i = from; i < to;) {
        const char how = mark[static_cast<std::size_t>(i - from)];
        qsizetype j = i;
        while (j < to && mark[static_cast<std::size_t>(j - from)] == how)
            ++j;
        const QString part = Escaped(QStringView(searchedFor_).mid(i, j - i));
        static const QString kLooks[] = {
            QString(),
            QStringLiteral("background:#fff1b8"),
            QStringLiteral("background:#ffe38a"),
            QStringLiteral("background:#ffb74a; font-weight:bold"),
        };
        if (how == 0)
            html += part;
        else
            html += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(kLooks[static_cast<int>(how)], part);
        i = j;
    }
    Lb_marks->setText(html);
    Lb_marks->setToolTip(TermPlaceText(row));
}

QString TFZel::TermPlaceText(int row) const
{
    if (row < 0 || row >= static_cast<int>(places_.size()) || row >= Sgrid->HitRows())
        return QString();
    const TermPlace& place = places_[static_cast<std::size_t>(row)];
    const QStringView text(searchedFor_);
    // Counted in characters from 1, as a person counts them.
    return tr("文中の%1文字目から%2文字")
        .arg(CharsIn(text.left(place.offset)) + 1)
        .arg(CharsIn(text.mid(place.offset, place.length)));
}

} // namespace glossik::ui
