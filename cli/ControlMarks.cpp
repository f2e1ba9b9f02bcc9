/*
 * Rewrites control characters as caret marks in one pass over the bytes, copying all other bytes
 * unchanged.
 */
#include "ControlMarks.h"

namespace glossik::cli {

void AppendControlMark(char32_t c, std::string& out)
{
    if (c >= 0x80) {
        out += "M-";
        c -= 0x80;
    }
    out += '^';
    // ESC: 0x1B + 0x40 is '['. DEL would leave ASCII, hence '?'.
    out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

void AppendMarkedUtf8(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (IsMarkedControl(b) && b < 0x80) {
            AppendControlMark(b, out);
        } else if (b == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // After 0xC2 the second byte equals the code point: C2 9B is U+009B.
            AppendControlMark(static_cast<unsigned char>(utf8[++i]), out); // U+0080-U+009F
        } else {
            out += utf8[i];
        }
    }
}

} // namespace glossik::cli
