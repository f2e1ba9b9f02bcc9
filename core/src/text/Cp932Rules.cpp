#include "glossik/TermSearch.h"
#include "simd/Vectors.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace glossik::cp932 {
namespace {

#include "text/Cp932Twins.inc"

// The matched code of a pair, or 0 when the pair has no twin.
unsigned CanonicalOf(unsigned code)
{
    const auto* it = std::lower_bound(std::begin(kTwins), std::end(kTwins), code,
                                      [](const Twin& t, unsigned c) { return t.code < c; });
    return it != std::end(kTwins) && it->code == code ? it->canonical : 0;
}

// Lead bytes of the codes that are not matched as themselves.
constexpr bool MayLeadTwin(unsigned char b)
{
    return b == 0x87 || b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC);
}

// The first position at or after i that holds a byte MayLeadTwin accepts,
// or size; sixteen bytes a step where the processor can.
std::size_t NextCandidate(const unsigned char* p, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    namespace vec = detail::sse2;
    const vec::V c87 = vec::Set1(0x87), cED = vec::Set1(0xED), cEE = vec::Set1(0xEE),
                 cFA = vec::Set1(0xFA);
    for (; i + 16 <= size; i += 16) {
        const vec::V v = vec::Load(p + i);
        const vec::M m = vec::OrMask(vec::OrMask(vec::Eq(v, c87), vec::Eq(v, cED)),
                                     vec::OrMask(vec::Eq(v, cEE), vec::LessEq(cFA, v)));
        if (const std::uint64_t bits = vec::Bits(m))
            return i + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
#endif
    for (; i < size; ++i)
        if (MayLeadTwin(p[i]) || p[i] > 0xFC)
            return i;
    return size;
}

// Calls replace(pos, canonical) for each character of p[0, size) whose code
// is matched as another. Only the candidate bytes are looked at: whether one
// starts a character follows from the run of lead-range bytes before it
// (see IsCharBoundary), and that run is walked back no further than the
// previous candidate, whose answer is known, so the work stays linear.
template <class Replace>
void ForEachTwinToReplace(const unsigned char* p, std::size_t size, Replace&& replace)
{
    std::size_t last = SIZE_MAX;
    bool lastStarts = false;
    for (std::size_t i = NextCandidate(p, 0, size); i < size; i = NextCandidate(p, i + 1, size)) {
        if (!MayLeadTwin(p[i]))
            continue; // 0xFD-0xFF, which the quick test lets through
        std::size_t k = i;
        while (k > 0 && k - 1 != last && IsLeadByte(p[k - 1]))
            --k;
        const bool starts =
            k > 0 && k - 1 == last ? ((i - last) % 2 == 0) == lastStarts : (i - k) % 2 == 0;
        last = i;
        lastStarts = starts;
        if (!starts || i + 1 == size)
            continue;
        const unsigned code = static_cast<unsigned>(p[i] << 8 | p[i + 1]);
        if (const unsigned c = CanonicalOf(code); c && c != code)
            replace(i, c);
    }
}

} // namespace

bool HoldsTwin(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!IsLeadByte(b)) {
            ++i;
            continue;
        }
        if (CanonicalOf(b << 8 | static_cast<unsigned char>(text[i + 1])))
            return true;
        i += 2;
    }
    return false;
}

void CanonicalInPlace(char* text, std::size_t size)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    ForEachTwinToReplace(p, size, [&](std::size_t i, unsigned c) {
        p[i] = static_cast<unsigned char>(c >> 8);
        p[i + 1] = static_cast<unsigned char>(c & 0xFF);
    });
}

bool CanonicalCopy(std::string_view text, std::string& copy)
{
    bool copied = false;
    ForEachTwinToReplace(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         [&](std::size_t i, unsigned c) {
                             if (!copied)
                                 copy.assign(text);
                             copied = true;
                             copy[i] = static_cast<char>(c >> 8);
                             copy[i + 1] = static_cast<char>(c & 0xFF);
                         });
    return copied;
}

bool IsCharBoundary(std::string_view text, std::size_t pos)
{
    // The byte before a run of lead-range bytes always ends a character (it
    // is a single-byte character or a trail byte), so the run pairs up from
    // its start: pos is a boundary when an even number of them precede it.
    std::size_t run = 0;
    while (run < pos && IsLeadByte(static_cast<unsigned char>(text[pos - run - 1])))
        ++run;
    return run % 2 == 0;
}

std::size_t WholeCharPrefix(std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t width =
            IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
    }
    return i;
}

namespace {

// Double-byte capitals and the distance to their small forms.
unsigned LowerDoubleByte(unsigned code)
{
    if (code >= 0x8260 && code <= 0x8279) // full-width Latin A-Z
        return code + 0x21;
    if (code >= 0x839F && code <= 0x83B6) // Greek
        return code + 0x20;
    if (code >= 0x8440 && code <= 0x8460) { // Cyrillic; the small forms skip 0x847F
        const unsigned k = code - 0x8440;
        return 0x8470 + k + (k >= 15 ? 1 : 0);
    }
    return code;
}

} // namespace

void LowerInPlace(char* text, std::size_t size)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (IsLeadByte(b) && i + 1 < size) {
            const unsigned lowered = LowerDoubleByte(b << 8 | p[i + 1]);
            p[i] = static_cast<unsigned char>(lowered >> 8);
            p[i + 1] = static_cast<unsigned char>(lowered & 0xFF);
            i += 2;
        } else {
            if (b >= 'A' && b <= 'Z')
                p[i] = static_cast<unsigned char>(b + ('a' - 'A'));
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

} // namespace glossik::cp932
