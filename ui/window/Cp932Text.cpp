#include "window/Cp932Text.h"

#include "glossik/Cp932Encoding.h"

namespace glossik::ui {

std::string SearchBytes(const QString& text)
{
    // toStdU32String() turns a lone surrogate into U+FFFD, which has no code.
    return encoding::SearchTextFromUtf32(text.toStdU32String());
}

std::string Utf8SearchBytes(const QString& text)
{
    return encoding::Utf8SearchTextFromUtf32(text.toStdU32String());
}

QString FromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromCp932(std::string_view bytes)
{
    return QString::fromStdU16String(encoding::ToUtf16(bytes));
}

} // namespace glossik::ui
