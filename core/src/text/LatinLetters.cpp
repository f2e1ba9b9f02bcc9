/*
 * Steps through text by whole characters, so that a trail byte that looks like an ASCII letter is
 * not taken for one. CharLength gives the step in either encoding; FoldInPlace moves by it, and
 * IsWordChar uses it to judge a single character. Positions passed in must be the start of a
 * character, since nothing here looks backwards.
 */
#include "text/LatinLetters.h"

namespace glossik::detail::latin {
namespace {

unsigned char At(const char* text, std::size_t pos)
{
    // Plain char may be signed, and a byte such as 0x82 would then compare as negative.
    return static_cast<unsigned char>(text[pos]);
}

bool IsAsciiWord(unsigned char b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

} // namespace

void FoldInPlace(char* text, std::size_t size, TextEncoding encoding)
{
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = At(text, i);
        if (b >= 'A' && b <= 'Z') {
            text[i] = static_cast<char>(b + ('a' - 'A'));
            ++i;
            continue;
        }
        // In code page 932 ア is 0x83 0x41; the step of 2 keeps its 0x41 from being lowered as an
        // A.
        const std::size_t length = CharLength(text, i, size, encoding);
        if (encoding == TextEncoding::Cp932) {
            // Ａ-Ｚ are 0x8260-0x8279, ａ-ｚ 0x8281-0x829A.
            if (length == 2 && b == 0x82 && At(text, i + 1) >= 0x60 && At(text, i + 1) <= 0x79)
                text[i + 1] = static_cast<char>(At(text, i + 1) + 0x21);
        } else if (length == 3 && b == 0xEF && At(text, i + 1) == 0xBC && At(text, i + 2) >= 0xA1 &&
                   At(text, i + 2) <= 0xBA) {
            // U+FF21-U+FF3A (EF BC A1-BA) to U+FF41-U+FF5A (EF BD 81-9A).
            text[i + 1] = static_cast<char>(0xBD);
            text[i + 2] = static_cast<char>(At(text, i + 2) - 0x20);
        }
        i += length;
    }
}

std::size_t CharLength(const char* text, std::size_t pos, std::size_t size, TextEncoding encoding)
{
    const unsigned char b = At(text, pos);
    if (b < 0x80)
        return 1;
    if (encoding == TextEncoding::Cp932)
        return cp932::IsLeadByte(b) && pos + 1 < size ? 2 : 1;
    const std::size_t want = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t n = 1;
    // A character cut short keeps just the continuation bytes it has: 0xE3 0x81 before an A gives
    // 2, so the A is still read on its own.
    while (n < want && pos + n < size && utf8::IsContinuation(At(text, pos + n)))
        ++n;
    return n;
}

bool IsWordChar(const char* text, std::size_t pos, std::size_t size, TextEncoding encoding)
{
    const unsigned char b = At(text, pos);
    if (b < 0x80)
        return IsAsciiWord(b);
    const std::size_t length = CharLength(text, pos, size, encoding);
    if (encoding == TextEncoding::Cp932) {
        // ０-９ 0x824F-0x8258, Ａ-Ｚ 0x8260-0x8279, ａ-ｚ 0x8281-0x829A.
        if (length != 2 || b != 0x82)
            return false;
        const unsigned char t = At(text, pos + 1);
        return (t >= 0x4F && t <= 0x58) || (t >= 0x60 && t <= 0x79) || (t >= 0x81 && t <= 0x9A);
    }
    // A length of 3 also proves that the two bytes read below lie inside the text.
    if (length != 3 || b != 0xEF)
        return false;
    // U+FF10-FF19 (EF BC 90-99), U+FF21-FF3A (EF BC A1-BA), U+FF41-FF5A (EF BD 81-9A).
    const unsigned char b1 = At(text, pos + 1);
    const unsigned char b2 = At(text, pos + 2);
    return (b1 == 0xBC && ((b2 >= 0x90 && b2 <= 0x99) || (b2 >= 0xA1 && b2 <= 0xBA))) ||
           (b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A);
}

} // namespace glossik::detail::latin
