#include "text/TextRules.h"

#include "simd/Vectors.h"

#include <cstdint>
#include <cstring>

namespace glossik::detail {

namespace {

// The code page's count of a code page 932 text: a byte each, but a line
// feed, which stands for a character the code page cannot hold, counts 2.
// Its length in bytes; counted is set to what it counts.
std::size_t Cp932WholeCharPrefix(std::string_view text, std::size_t limit, std::size_t& counted)
{
    std::size_t i = 0;
    counted = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t width = cp932::IsLeadByte(b) && i + 1 < text.size() ? 2 : 1;
        const std::size_t count = text[i] == kNoCodeByte ? 2 : width;
        if (counted + count > limit)
            break;
        counted += count;
        i += width;
    }
    return i;
}

} // namespace

std::size_t CountedLength(std::string_view text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return utf8::CountedLength(text);
    std::size_t counted = 0;
    Cp932WholeCharPrefix(text, SIZE_MAX, counted);
    return counted;
}

std::size_t WholeCharPrefix(std::string_view text, std::size_t limit, TextEncoding encoding)
{
    std::size_t counted = 0;
    return encoding == TextEncoding::Utf8 ? utf8::WholeCharPrefix(text, limit)
                                          : Cp932WholeCharPrefix(text, limit, counted);
}

void LowerInPlace(char* text, std::size_t size, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        utf8::LowerInPlace(text, size);
    else
        cp932::LowerInPlace(text, size);
}

std::string Lowered(std::string_view text, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? utf8::Lowered(text) : cp932::Lowered(text);
}

FallbackTexts FallbackTextsOf(const std::string& text, TextEncoding encoding, int steps)
{
    FallbackTexts texts{text, {}, {}};
    constexpr std::size_t kLimits[] = {6, 4};
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::size_t limit = kLimits[k - 1];
        texts[k] = static_cast<int>(k) <= steps && CountedLength(texts[k - 1], encoding) > limit
                       ? texts[k - 1].substr(0, WholeCharPrefix(texts[k - 1], limit, encoding))
                       : texts[k - 1];
    }
    return texts;
}

namespace {

void Cp932UnderscoresToBlanks(char* field, std::size_t length)
{
    // A walk over the characters: 0x5F is also the trail byte of many
    // double-byte characters (ダ), which their lead byte carries past.
    std::size_t i = 0;
    auto walk = [&](std::size_t end) {
        while (i < end) {
            const unsigned char b = static_cast<unsigned char>(field[i]);
            if (cp932::IsLeadByte(b)) {
                i += 2;
            } else {
                if (b == '_')
                    field[i] = ' ';
                ++i;
            }
        }
    };
#if defined(__SSE2__)
    // Sixteen bytes without a lead byte are sixteen characters: every "_"
    // among them turns into a blank at once.
    namespace vec = sse2;
    const vec::V underscore = vec::Set1('_'), blank = vec::Set1(' ');
    while (i + 16 <= length) {
        const vec::V v = vec::Load(field + i);
        // Lead bytes are 0x81-0x9F and 0xE0-0xFC.
        const vec::M lead = vec::OrMask(vec::LessEq(vec::Sub(v, vec::Set1(0x81)), vec::Set1(0x1E)),
                                        vec::LessEq(vec::Sub(v, vec::Set1(0xE0)), vec::Set1(0x1C)));
        if (vec::Bits(lead) != 0) {
            walk(i + 16);
            continue;
        }
        const vec::M hits = vec::Eq(v, underscore);
        if (vec::Bits(hits) != 0)
            vec::Store(field + i, vec::Select(hits, blank, v));
        i += 16;
    }
#endif
    walk(length);
}

} // namespace

void UnderscoresToBlanks(char* field, std::size_t length, TextEncoding encoding)
{
    if (length == 0 || !std::memchr(field, '_', length))
        return; // most fields, looked through at the speed of memchr
    if (encoding == TextEncoding::Cp932) {
        Cp932UnderscoresToBlanks(field, length);
        return;
    }
    for (char* end = field + length; (field = static_cast<char*>(std::memchr(
                                          field, '_', static_cast<std::size_t>(end - field))));)
        *field++ = ' ';
}

} // namespace glossik::detail
