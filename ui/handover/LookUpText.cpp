/*
 * Cleans raw text for a look-up and wraps it in a message, with NoText standing for text that is
 * blank after cleaning. A plain look-up keeps one line and is limited in UTF-16 units; an in-text
 * one keeps all lines and is limited in UTF-8 bytes.
 */
#include "handover/LookUpText.h"

namespace glossik::ui {
namespace {

bool EndsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
           c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QString LookUpText(const QString& raw)
{
    qsizetype end = 0;
    while (end < raw.size() && !EndsLine(raw[end]))
        ++end;
    QString line = raw.left(end).trimmed();
    if (line.size() > kMaxLookUpChars) {
        qsizetype cut = kMaxLookUpChars;
        if (line[cut - 1].isHighSurrogate())
            --cut;
        line.truncate(cut);
    }
    return line;
}

QString InTextText(const QString& raw)
{
    QString text = raw;
    // One blank replaces one unit, so "\r\n" becomes two blanks and the length is unchanged.
    for (QChar& c : text)
        if (EndsLine(c))
            c = u' ';
    text = text.trimmed();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // The UTF-8 size is counted without converting. For kana at 3 bytes each, 21845 fill 65535
        // bytes and the next would pass 65536, so the text is cut there.
        const qsizetype width = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + width > kMaxInTextBytes) {
            text.truncate(i);
            break;
        }
        bytes += width;
        if (pair)
            ++i;
    }
    return text;
}

HandOverMessage InTextSearch(const QString& raw)
{
    const QString text = InTextText(raw);
    if (text.isEmpty())
        return {HandOverMessage::Kind::NoText, {}};
    return {HandOverMessage::Kind::Search, text};
}

HandOverMessage TextMessage(const QString& raw)
{
    const QString text = LookUpText(raw);
    if (text.isEmpty())
        return {HandOverMessage::Kind::NoText, {}};
    return {HandOverMessage::Kind::Search, text};
}

} // namespace glossik::ui
