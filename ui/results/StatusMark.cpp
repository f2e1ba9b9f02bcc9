/*
 * Reads the status label at the head of a comment, and turns a status into the mark, name, caption
 * and colour that show it. The functions share no state, and None gives an empty string
 * throughout.
 */
#include "results/StatusMark.h"

#include "window/Colours.h"

#include <QCoreApplication>

namespace glossik::ui {

TermStatus StatusOfComment(const QString& comment, qsizetype* labelLength)
{
    if (labelLength)
        *labelLength = 0;
    // Only a comment that opens as a label does: the bracket first.
    if (!comment.startsWith(QChar(0x3010)))
        return TermStatus::None;
    std::size_t bytes = 0;
    // Only the first 16 UTF-16 units are converted, so a long comment costs no more than a short
    // one. The array is named because the view below points into it.
    const QByteArray utf8 = comment.left(16).toUtf8();
    const TermStatus status = glossik::StatusOfComment(
        std::string_view(utf8.constData(), std::size_t(utf8.size())), bytes);
    // Counted again in QChars, since a kanji is three bytes in UTF-8 but one QChar.
    if (labelLength && status != TermStatus::None)
        *labelLength = QString::fromStdString(StatusLabel(status)).size();
    return status;
}

QString StatusMark(TermStatus status)
{
    switch (status) {
    case TermStatus::None:
        return QString();
    case TermStatus::Forbidden:
        return QString(QChar(0x00D7)); // ×
    case TermStatus::Deprecated:
    case TermStatus::Obsolete:
    case TermStatus::Superseded:
        return QString(QChar(0x25B3)); // △
    }
    return QString();
}

QString StatusName(TermStatus status)
{
    // The same words as the core's labels (TermStatus.cpp), for the translator.
    switch (status) {
    case TermStatus::None:
        return QString();
    case TermStatus::Forbidden:
        return QCoreApplication::translate("StatusMark", "使用禁止");
    case TermStatus::Deprecated:
        return QCoreApplication::translate("StatusMark", "非推奨");
    case TermStatus::Obsolete:
        return QCoreApplication::translate("StatusMark", "廃止");
    case TermStatus::Superseded:
        return QCoreApplication::translate("StatusMark", "置換済み");
    }
    return QString();
}

QString StatusCaption(TermStatus status)
{
    // Without this, None would give a lone space.
    if (status == TermStatus::None)
        return QString();
    return StatusMark(status) + QLatin1Char(' ') + StatusName(status);
}

QColor StatusMarkColour(const QPalette& palette, bool selected)
{
    // The Active group matches the highlight CellDelegate fills, even when the window is inactive.
    return selected ? palette.color(QPalette::Active, QPalette::HighlightedText) : kWarningText;
}

} // namespace glossik::ui
