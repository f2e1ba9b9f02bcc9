#include "results/VisibleText.h"

#include "glossik/InvisibleText.h"

namespace glossik::ui {

bool IsInvisible(char32_t c)
{
    return IsControlChar(c) || IsInvisibleFormat(c);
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
