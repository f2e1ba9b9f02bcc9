#include "results/VisibleText.h"

namespace glossik::ui {

bool IsInvisible(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x00AD: // soft hyphen
    case 0x061C: // Arabic letter mark
    case 0x180E: // Mongolian vowel separator
    case 0x2028:
    case 0x2029:
    case 0xFEFF:
        return true;
    default:
        return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
               (c >= 0xFFF9 && c <= 0xFFFB);
    }
}

QString Visible(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every invisible character lies in the first plane: a surrogate
        // stays as it is.
        const char16_t c = text[i].unicode();
        if (!IsInvisible(c))
            continue;
        if (shown.isNull())
            shown = text;
        shown[i] = QChar(c < 0x20 ? char16_t(0x2400 + c) : c == 0x7F ? u'\u2421' : u'\u25AF');
    }
    return shown.isNull() ? text : shown;
}

} // namespace glossik::ui
