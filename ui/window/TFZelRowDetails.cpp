// What the window says of a row: its details, in the detail line under the
// grid (DET) and in its tooltip: the term's status, its glossary (a TBX
// file's with the languages read), its comment and where a term of a text
// stands.
#include "window/TFZel.h"

#include "results/StatusMark.h"
#include "results/StringGrid.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace glossik::ui {

QStringList TFZel::RowDetails(int row) const
{
    if (row < 0 || row >= std::min(Sgrid->HitRows(), Sgrid->RowCount()))
        return {};
    QStringList details;
    // A status first, as its mark is in the row: the term's standing is
    // read before anything else about it.
    qsizetype label = 0;
    QString comment = Sgrid->RowComment(row);
    if (const TermStatus status = StatusOfComment(comment, &label); status != TermStatus::None) {
        details << StatusCaption(status);
        comment = comment.mid(label);
    }
    for (const formats::GlossaryOutcome& source : unit_.Sources)
        if (row >= source.firstRow && row < source.firstRow + source.hits)
            details << QFileInfo(source.shown).fileName();
    if (!comment.isEmpty())
        details << comment;
    const QString place = TermPlaceText(row);
    if (!place.isEmpty())
        details << place;
    return details;
}

void TFZel::Detail1Click()
{
    unit_.DetailLine = Detail1->isChecked() ? 1 : 0;
    ShowDetailLine();
}

void TFZel::ShowDetailLine()
{
    // Off, the grid is as it always was; on, its foot holds the line.
    Lb_detail->setVisible(unit_.DetailLine != 0);
    ShowMarksLine(); // places the grid between the two lines
    FillDetailLine();
}

void TFZel::FillDetailLine()
{
    if (!Lb_detail->isVisible())
        return;
    // One line: the glossary, then the comment, each whole in the tooltip.
    const QStringList details = RowDetails(Sgrid->currentIndex().row());
    const QString line = details.join(tr("　｜　"));
    Lb_detail->setText(Lb_detail->fontMetrics().elidedText(
        QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight,
        Lb_detail->contentsRect().width() - Lb_detail->indent()));
    Lb_detail->setToolTip(details.join(QLatin1Char('\n')));
}

QString TFZel::RowTip(int row) const
{
    // One term file and no comment: no tooltip, as before. The glossary is
    // named once the search has ended, a TBX file's with the languages read.
    QString comment = Sgrid->RowComment(row);
    const QString place = TermPlaceText(row);
    const formats::GlossaryOutcome* from = nullptr;
    for (const formats::GlossaryOutcome& source : unit_.Sources)
        if (row >= source.firstRow && row < source.firstRow + source.hits)
            from = &source;
    const bool pair = from && !from->languages.isEmpty();
    if (unit_.Sources.size() < 2 && comment.isEmpty() && place.isEmpty() && !pair)
        return QString();
    QStringList tip;
    if (from)
        tip << (pair ? tr("%1（%2）").arg(QFileInfo(from->shown).fileName(), from->languages)
                     : QFileInfo(from->shown).fileName());
    qsizetype label = 0;
    if (const TermStatus status = StatusOfComment(comment, &label); status != TermStatus::None) {
        tip << StatusCaption(status);
        comment = comment.mid(label);
    }
    for (const QString& line : {comment, place})
        if (!line.isEmpty())
            tip << line;
    return tip.join(QLatin1Char('\n'));
}

} // namespace glossik::ui
