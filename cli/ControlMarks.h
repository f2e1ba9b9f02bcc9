#pragma once
// What a field's control characters look like on a terminal: a term file
// must not be able to drive it (recolour, retitle, move the cursor). C0
// controls but tab, DEL and the C1 controls are written as visible ASCII
// marks, the caret notation of cat -v: ESC as ^[, DEL as ^?, U+009B as M-^[.
// Written to a pipe or a file, fields keep their bytes.

#include <string>
#include <string_view>

namespace glossik::cli {

// Whether c is shown as a mark: U+0000-U+001F but tab, U+007F, U+0080-U+009F.
constexpr bool IsMarkedControl(char32_t c)
{
    return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

// Appends the mark of a character IsMarkedControl accepts.
void AppendControlMark(char32_t c, std::string& out);

// Appends UTF-8 text with each control it holds as its mark.
void AppendMarkedUtf8(std::string_view utf8, std::string& out);

} // namespace glossik::cli
