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

HandOverMessage TextMessage(const QString& raw)
{
    const QString text = LookUpText(raw);
    if (text.isEmpty())
        return {HandOverMessage::Kind::NoText, {}};
    return {HandOverMessage::Kind::Search, text};
}

} // namespace glossik::ui
