#pragma once
// Small text helpers the tab-separated and CSV readers share.

#include <string_view>

namespace glossik::detail {

inline bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Blanks at both ends dropped (in code page 932 no trail byte is a blank).
inline std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace glossik::detail
