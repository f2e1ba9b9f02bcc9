#pragma once
// What a field's control and invisible characters look like on a terminal:
// a term file must not be able to drive it (recolour, retitle, move the
// cursor) nor reorder or hide what it shows. C0 controls but tab, DEL and
// the C1 controls are written as visible ASCII marks, the caret notation of
// cat -v: ESC as ^[, DEL as ^?, U+009B as M-^[; an invisible format
// character (a bidirectional override, a zero-width character) as its code,
// <U+202E>. Written to a pipe or a file, fields keep their bytes.

#include "glossik/InvisibleText.h"

#include <string>
#include <string_view>

namespace glossik::cli {

// Whether c is shown as a mark.
constexpr bool IsMarked(char32_t c)
{
    return (IsControlChar(c) && c != '\t') || IsInvisibleFormat(c);
}

// Appends the mark of a character IsMarked accepts.
void AppendMark(char32_t c, std::string& out);

// Appends valid UTF-8 text with each character IsMarked accepts as its mark.
void AppendMarkedUtf8(std::string_view utf8, std::string& out);

} // namespace glossik::cli
