/*
 * Rewrites control and invisible characters as printable ASCII. The UTF-8 walk decodes one
 * character at a time, passes those to be marked on, and copies the others unchanged.
 */
#include "ControlMarks.h"

#include <cstdio>

namespace glossik::cli {

void AppendMark(char32_t c, std::string& out)
{
    if (!IsControlChar(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
        out += code;
        return;
    }
    // U+009B gives "M-", then 0x9B - 0x80 = 0x1B, and 0x1B + 0x40 is '[': "M-^[".
    if (c >= 0x80) {
        out += "M-";
        c -= 0x80;
    }
    out += '^';
    out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

void AppendMarkedUtf8(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (IsMarked(b))
                AppendMark(b, out);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Every marked character takes two or three bytes.
        const std::size_t width = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: for E2 80 AE the mask is 0x0F, and 2,
        // 0x00, 0x2E join to U+202E.
        char32_t c = b & (0x7F >> width);
        for (std::size_t k = 1; k < width && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (width < 4 && i + width <= utf8.size() && IsMarked(c))
            AppendMark(c, out);
        else
            out.append(utf8.substr(i, width));
        i += width;
    }
}

} // namespace glossik::cli
