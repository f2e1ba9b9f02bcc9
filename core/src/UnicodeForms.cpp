#include "UnicodeForms.h"

#include <utf8proc.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glossik::detail::forms {
namespace {

// Planes 0 to 2 hold every character NFC changes or composes.
constexpr char32_t kTableEnd = 0x30000;

struct Pair {
    char32_t linux, windows;
};
// What a Linux conversion writes, and what Windows (and the conversion
// layer) writes for the same code page character.
constexpr Pair kPairs[] = {
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00A5, 0x005C}, {0x00AC, 0xFFE2}, {0x2014, 0x2015},
    {0x2016, 0x2225}, {0x203E, 0x007E}, {0x2212, 0xFF0D}, {0x301C, 0xFF5E},
};

char32_t WindowsForm(char32_t c)
{
    for (const Pair& p : kPairs)
        if (p.linux == c)
            return p.windows;
    return c;
}

void AppendUtf8(char32_t c, std::string& out)
{
    // Four bytes are the longest UTF-8 form, so the buffer holds what utf8proc writes for any code
    // point.
    utf8proc_uint8_t bytes[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

std::string Nfc(std::string_view text)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &mapped,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0)
        return std::string(text);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

// What each character is to the form, worked out once from utf8proc's data.
struct Tables {
    std::bitset<kTableEnd> change;  // the form changes it or may join it to the one before
    std::bitset<kTableEnd> joins;   // combines with the character before (a mark, a second part)
    std::bitset<kTableEnd> variant; // stands for other characters too

    Tables()
    {
        for (char32_t c = 0; c < kTableEnd; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
            if (p->combining_class != 0) {
                change.set(c);
                joins.set(c);
                variant.set(c);
            }
            if (p->decomp_seqindex == UINT16_MAX || p->decomp_type != 0)
                continue; // no canonical decomposition
            utf8proc_int32_t parts[8];
            int boundclass = 0;
            const utf8proc_ssize_t n = utf8proc_decompose_char(
                static_cast<utf8proc_int32_t>(c), parts, 8, UTF8PROC_DECOMPOSE, &boundclass);
            if (n == 1 || p->comp_exclusion) {
                // A singleton or an excluded composition: NFC never writes it.
                change.set(c);
                std::string one;
                AppendUtf8(c, one);
                const std::string composed = Nfc(one);
                std::size_t at = 0;
                for (utf8proc_int32_t d = 0; at < composed.size();) {
                    at += static_cast<std::size_t>(utf8proc_iterate(
                        reinterpret_cast<const utf8proc_uint8_t*>(composed.data() + at),
                        static_cast<utf8proc_ssize_t>(composed.size() - at), &d));
                    if (d >= 0 && static_cast<char32_t>(d) < kTableEnd)
                        variant.set(static_cast<std::size_t>(d));
                }
                continue;
            }
            variant.set(c);
            for (utf8proc_ssize_t k = 1; k < n && k < 8; ++k) {
                const auto part = static_cast<std::size_t>(parts[k]);
                if (part < kTableEnd) {
                    change.set(part);
                    joins.set(part);
                    variant.set(part);
                }
            }
        }
        // Hangul composes by rule, not by table.
        for (char32_t c = 0xAC00; c <= 0xD7A3; ++c)
            variant.set(c);
        for (char32_t c = 0x1161; c <= 0x11C2; ++c)
            if (c <= 0x1175 || c >= 0x11A8) {
                change.set(c);
                joins.set(c);
                variant.set(c);
            }
        for (const Pair& p : kPairs) {
            change.set(p.linux);
            variant.set(p.windows);
        }
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

bool Test(const std::bitset<kTableEnd>& set, char32_t c)
{
    return c < kTableEnd && set.test(c);
}

// The character at p[i]: its code and length; length 0 when the bytes there
// start no valid character.
char32_t Decode(const unsigned char* p, std::size_t i, std::size_t size, std::size_t& length)
{
    utf8proc_int32_t c = -1;
    const utf8proc_ssize_t n =
        utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(size - i), &c);
    length = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0 ? static_cast<char32_t>(c) : 0;
}

// Whether the lead byte at p[i], with the bytes after it, may start a change:
// the quick test the vector loop makes, one byte at a time. It lets through
// more than the changes (whole blocks of marks), never fewer.
bool MayChange(const unsigned char* p, std::size_t i, std::size_t size)
{
    // Bytes past the end read as 0, which equals none of the second or third bytes below, so a
    // character cut off at the end is not matched by them. This test, the vector one in
    // NextCandidate and kChangeRanges belong together: a character added to the ranges whose bytes
    // are not let through in both places would never be found.
    const unsigned b0 = p[i];
    const unsigned b1 = i + 1 < size ? p[i + 1] : 0;
    const unsigned b2 = i + 2 < size ? p[i + 2] : 0;
    // These leads are taken whole, whatever follows: 0xCC to 0xDF covers U+0300 to U+07FF, and
    // 0xF0 covers U+10000 to U+3FFFF. The decoding in NextChange sorts out which of them are
    // changes.
    if ((b0 >= 0xCC && b0 <= 0xDF) || b0 == 0xE0 || b0 == 0xE1 || b0 == 0xEA || b0 == 0xF0)
        return true;
    switch (b0) {
    case 0xC2:
        return b1 == 0xA2 || b1 == 0xA3 || b1 == 0xA5 || b1 == 0xAC;
    case 0xE2:
        return (b1 == 0x80 &&
                (b2 == 0x80 || b2 == 0x81 || b2 == 0x94 || b2 == 0x96 || b2 == 0xBE)) ||
               b1 == 0x83 || b1 == 0x84 || b1 == 0x88 || b1 == 0x8C || b1 == 0xAB || b1 == 0xB3 ||
               b1 == 0xB5 || b1 == 0xB7;
    case 0xE3:
        return (b1 == 0x80 && (b2 == 0x9C || (b2 >= 0xAA && b2 <= 0xAF))) ||
               (b1 == 0x82 && (b2 == 0x99 || b2 == 0x9A));
    case 0xEF:
        return (b1 >= 0xA4 && b1 <= 0xAD) || b1 == 0xB8;
    default:
        return false;
    }
}

// The first position at or after i that MayChange accepts, or size.
std::size_t NextCandidate(const unsigned char* p, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const auto eq = [](__m128i v, unsigned b) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
    };
    // lo <= v <= hi, unsigned
    const auto in = [](__m128i v, unsigned lo, unsigned hi) {
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(hi - lo))), t);
    };
    const auto any = [](__m128i a, __m128i b) { return _mm_or_si128(a, b); };
    const auto both = [](__m128i a, __m128i b) { return _mm_and_si128(a, b); };
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
    for (; i + 18 <= size; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Most text is ASCII or lies below 0xC2 byte by byte: nothing to look at.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v0, c2), v0)) == 0)
            continue;
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
        __m128i m = any(any(in(v0, 0xCC, 0xDF), any(eq(v0, 0xE0), eq(v0, 0xE1))),
                        any(eq(v0, 0xEA), eq(v0, 0xF0)));
        m = any(m, both(eq(v0, 0xC2), any(any(eq(v1, 0xA2), eq(v1, 0xA3)),
                                          any(eq(v1, 0xA5), eq(v1, 0xAC)))));
        const __m128i e2second =
            any(any(any(eq(v1, 0x83), eq(v1, 0x84)), any(eq(v1, 0x88), eq(v1, 0x8C))),
                any(any(eq(v1, 0xAB), eq(v1, 0xB3)), any(eq(v1, 0xB5), eq(v1, 0xB7))));
        const __m128i e280 =
            both(eq(v1, 0x80), any(any(in(v2, 0x80, 0x81), eq(v2, 0x94)),
                                   any(eq(v2, 0x96), eq(v2, 0xBE))));
        m = any(m, both(eq(v0, 0xE2), any(e2second, e280)));
        const __m128i e3 =
            any(both(eq(v1, 0x80), any(eq(v2, 0x9C), in(v2, 0xAA, 0xAF))),
                both(eq(v1, 0x82), in(v2, 0x99, 0x9A)));
        m = any(m, both(eq(v0, 0xE3), e3));
        m = any(m, both(eq(v0, 0xEF), any(in(v1, 0xA4, 0xAD), eq(v1, 0xB8))));
        if (const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m)))
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
#endif
    for (; i < size; ++i)
        if (p[i] >= 0xC2 && MayChange(p, i, size))
            return i;
    return size;
}

// The start of the valid character that ends at end, or end when there is
// none.
std::size_t PreviousChar(const unsigned char* p, std::size_t floor, std::size_t end)
{
    // Steps back over continuation bytes, four bytes at most and never below floor. The character
    // found must end exactly at end: for "a" followed by a stray 0x80, the walk stops at "a",
    // whose length of 1 does not reach end, so the answer is end.
    for (std::size_t k = end; k > floor && end - k < 4;) {
        --k;
        if ((p[k] & 0xC0) != 0x80) {
            std::size_t length = 0;
            Decode(p, k, end, length);
            return k + length == end ? k : end;
        }
    }
    return end;
}

} // namespace

std::size_t NextChange(const char* text, std::size_t from, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const Tables* tables = nullptr;
    for (std::size_t i = NextCandidate(p, from, size); i < size;
         i = NextCandidate(p, i + 1, size)) {
        if (!tables)
            tables = &TheTables();
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length != 0 && Test(tables->change, c))
            return i;
    }
    return size;
}

bool HoldsVariant(std::string_view canonicalText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(canonicalText.data());
    const std::size_t size = canonicalText.size();
    for (std::size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            if (p[i] == '\\' || p[i] == '~')
                return true;
            ++i;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length == 0) {
            ++i;
            continue;
        }
        if (Test(TheTables().variant, c))
            return true;
        i += length;
    }
    return false;
}

bool CanonicalCopy::Make(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = NextChange(text.data(), 0, size);
    if (at == size)
        return false;
    const Tables& t = TheTables();
    copy_.clear();
    copy_.reserve(size + size / 16 + 16);
    runs_.clear();
    std::size_t done = 0; // the file's bytes before it are in the copy
    while (at < size) {
        // The run: the change, the characters before it that it joins (back
        // to and with a starter), and whatever joins it after. A byte 0x20
        // or below, or one that starts no character, ends it either way.
        std::size_t begin = at;
        std::size_t length = 0;
        char32_t c = Decode(p, at, size, length);
        std::size_t end = at + length;
        bool joining = Test(t.joins, c);
        while (joining) {
            const std::size_t before = PreviousChar(p, done, begin);
            if (before == begin || p[before] <= 0x20)
                break;
            std::size_t n = 0;
            const char32_t b = Decode(p, before, size, n);
            begin = before;
            joining = Test(t.joins, b);
        }
        while (end < size && p[end] > 0x20) {
            c = Decode(p, end, size, length);
            if (length == 0 || !(Test(t.joins, c) || Test(t.change, c)))
                break;
            end += length;
        }
        copy_.append(text.data() + done, begin - done);
        const std::size_t copyBegin = copy_.size();
        const std::string composed = Nfc(text.substr(begin, end - begin));
        for (std::size_t i = 0; i < composed.size();) {
            std::size_t n = 0;
            const char32_t d =
                Decode(reinterpret_cast<const unsigned char*>(composed.data()), i,
                       composed.size(), n);
            if (n == 0) { // cannot happen: the run is valid UTF-8
                copy_ += composed[i++];
                continue;
            }
            AppendUtf8(WindowsForm(d), copy_);
            i += n;
        }
        runs_.push_back({begin, end, copyBegin, copy_.size()});
        done = end;
        at = NextChange(text.data(), end, size);
    }
    copy_.append(text.data() + done, size - done);
    return true;
}

// Steps back from the first run that starts after the offset to the last one that starts at or
// before it. An offset inside a run goes to the run's start in the copy, since composed characters
// have no inner match. With the run 0 to 3 and 0 to 2, file offset 1 gives 0, and 5 gives 2 + (5 -
// 3) = 4.
std::size_t CanonicalCopy::ToCopy(std::size_t fileOffset) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), fileOffset,
                               [](std::size_t o, const Run& r) { return o < r.file; });
    if (it == runs_.begin())
        return fileOffset;
    --it;
    return fileOffset < it->fileEnd ? it->copy : it->copyEnd + (fileOffset - it->fileEnd);
}

// The mirror of ToCopy: with the same run, copy offset 4 gives 3 + (4 - 2) = 5. A copy offset
// equal to copyEnd gives fileEnd, so a range ending right after a composed character takes in all
// the bytes it was made from.
std::size_t CanonicalCopy::ToFile(std::size_t copyOffset) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), copyOffset,
                               [](std::size_t o, const Run& r) { return o < r.copy; });
    if (it == runs_.begin())
        return copyOffset;
    --it;
    return copyOffset < it->copyEnd ? it->file : it->fileEnd + (copyOffset - it->copyEnd);
}

// For a text whose offsets are not needed afterwards: the runs are dropped with the local copy,
// and only the text is moved out.
std::string Canonical(std::string_view text)
{
    CanonicalCopy copy;
    if (!copy.Make(text))
        return std::string(text);
    return std::move(copy.Text());
}

} // namespace glossik::detail::forms
