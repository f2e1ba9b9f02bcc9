#include "glossik/TermSearch.h"

#include <string>

namespace glossik {

namespace utf8 {
namespace {

// The length of the character at text[i]: its lead byte and the
// continuation bytes after it, at most four in all.
std::size_t CharLength(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t want = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t n = 1;
    while (n < want && i + n < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    return n;
}

// How code page 932 counts the character: one byte for ASCII and the
// half-width katakana (U+FF61-U+FF9F), two for the rest. A line feed stands
// for a character the code page cannot hold (see TextRules.h) and counts 2
// as it does there.
std::size_t CountedWidth(std::string_view text, std::size_t i, std::size_t length)
{
    if (length == 1)
        return static_cast<unsigned char>(text[i]) < 0x80 && text[i] != '\n' ? 1 : 2;
    if (length == 3 && static_cast<unsigned char>(text[i]) == 0xEF) {
        const unsigned c = (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) | 0xF000u;
        if (c >= 0xFF61 && c <= 0xFF9F)
            return 1;
    }
    return 2;
}

} // namespace

bool IsCharBoundary(std::string_view text, std::size_t pos)
{
    if (pos == 0 || pos >= text.size())
        return true;
    if (!IsContinuation(static_cast<unsigned char>(text[pos])))
        return true;
    // A continuation byte that belongs to no sequence is a character of
    // its own: walk back to where the character holding it starts.
    std::size_t start = pos;
    while (start > 0 && pos - start < 3 && IsContinuation(static_cast<unsigned char>(text[start])))
        --start;
    return IsContinuation(static_cast<unsigned char>(text[start])) ||
           start + CharLength(text, start) <= pos;
}

std::size_t WholeCharPrefix(std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    std::size_t counted = 0;
    while (i < text.size()) {
        const std::size_t n = CharLength(text, i);
        counted += CountedWidth(text, i, n);
        if (counted > limit)
            break;
        i += n;
    }
    return i;
}

std::size_t CountedLength(std::string_view text)
{
    std::size_t counted = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        counted += CountedWidth(text, i, n);
        i += n;
    }
    return counted;
}

void LowerInPlace(char* text, std::size_t size)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        if (b >= 'A' && b <= 'Z') {
            p[i] = static_cast<unsigned char>(b + ('a' - 'A'));
        } else if (b == 0xEF && i + 2 < size && p[i + 1] == 0xBC && p[i + 2] >= 0xA1 &&
                   p[i + 2] <= 0xBA) {
            // Full-width A-Z (U+FF21-FF3A) to a-z (U+FF41-FF5A).
            p[i + 1] = 0xBD;
            p[i + 2] = static_cast<unsigned char>(p[i + 2] - 0x20);
            i += 2;
        } else if (b == 0xCE && i + 1 < size && p[i + 1] >= 0x91 && p[i + 1] <= 0xA9 &&
                   p[i + 1] != 0xA2) {
            // Greek capitals U+0391-03A9 to U+03B1-03C9.
            if (p[i + 1] < 0xA0) {
                p[i + 1] = static_cast<unsigned char>(p[i + 1] + 0x20);
            } else {
                p[i] = 0xCF;
                p[i + 1] = static_cast<unsigned char>(p[i + 1] - 0x20);
            }
            ++i;
        } else if (b == 0xD0 && i + 1 < size &&
                   ((p[i + 1] >= 0x90 && p[i + 1] <= 0xAF) || p[i + 1] == 0x81)) {
            // Cyrillic capitals U+0410-042F and U+0401 to U+0430-044F and U+0451.
            if (p[i + 1] == 0x81) {
                p[i] = 0xD1;
                p[i + 1] = 0x91;
            } else if (p[i + 1] < 0xA0) {
                p[i + 1] = static_cast<unsigned char>(p[i + 1] + 0x20);
            } else {
                p[i] = 0xD1;
                p[i + 1] = static_cast<unsigned char>(p[i + 1] - 0x20);
            }
            ++i;
        }
    }
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    LowerInPlace(out.data(), out.size());
    return out;
}

} // namespace utf8

} // namespace glossik
