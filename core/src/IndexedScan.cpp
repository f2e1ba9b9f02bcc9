/*
 * Looks forward through raw bytes for the next place where a search text may begin: the start of a
 * field, a pair of adjacent bytes, or the start of a tab-separated field. Vector loops take whole
 * blocks where the build and the processor allow them, and a byte loop finishes the tail or does
 * all the work. To test a byte together with its neighbours, a vector step loads the same block
 * again, shifted by one or two bytes. A search that finds nothing returns end.
 */
#include "IndexedScan.h"

#include "CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(GLOSSIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace glossik::detail {

std::size_t NextFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                           bool any)
{
    std::size_t p = from;
    if (p >= end)
        return end;
    // The first byte has no byte before it, so it is decided here. Going on from 1 also keeps the
    // load at d + p - 1 inside the buffer.
    if (p == 0) {
        if (any || d[0] == a || d[0] == b)
            return 0;
        p = 1;
    }
#if defined(__SSE2__)
    // Sixteen bytes a step, each with the byte before it: the first byte of
    // a field is rare enough that a hit ends the step.
    if (!any && VectorsAllowed()) {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        const __m128i limit = _mm_set1_epi8(0x20);
        for (; p + 16 <= end; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p - 1));
            const __m128i wanted = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
            // An unsigned "before <= 0x20", which SSE2 has no direct compare for: the minimum
            // equals the byte only when it is not above the limit. 0x09 stays 0x09 and matches;
            // 0xE3 becomes 0x20 and does not, whereas a signed compare would take it for a
            // negative number and let it pass.
            const __m128i starts = _mm_cmpeq_epi8(_mm_min_epu8(before, limit), before);
            const int bits = _mm_movemask_epi8(_mm_and_si128(wanted, starts));
            if (bits != 0)
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        }
    }
#endif
    // With any set this loop does the whole search, and the test that the byte itself is above
    // 0x20 keeps it from stopping at the second of two separators.
    for (; p < end; ++p)
        if (static_cast<unsigned char>(d[p - 1]) <= 0x20 &&
            static_cast<unsigned char>(d[p]) > 0x20 && (any || d[p] == a || d[p] == b))
            return p;
    return end;
}

#if defined(GLOSSIK_X86_KERNELS)
namespace {

// Returns either a hit or the first position it did not test; the caller has to tell them apart.
__attribute__((target("avx2"))) std::size_t NextPairAvx2(const char* d, std::size_t p,
                                                         std::size_t end, char a, char b)
{
    const __m256i va = _mm256_set1_epi8(a);
    const __m256i vb = _mm256_set1_epi8(b);
    // The second load reads up to d[p + 32], so a step needs 33 bytes, not 32.
    for (; p + 33 <= end; p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p + 1));
        const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(next, vb))));
        if (bits != 0)
            return p + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return p;
}

} // namespace
#endif

// Both bytes of the pair must lie before end, so end - 1 is never returned as a hit.
std::size_t NextPair(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    std::size_t p = from;
#if defined(GLOSSIK_X86_KERNELS)
    if (IndexKernel() != Kernel::Portable) {
        p = NextPairAvx2(d, p, end, a, b);
        // A hit near the end fails this test too, but is not lost, since the scans below resume
        // exactly at it. With end 40 and a hit at 20, 53 is past 40, and the next scan starts at
        // 20 and finds it at once.
        if (p + 33 <= end)
            return p;
    }
#endif
#if defined(__SSE2__)
    if (VectorsAllowed()) {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        for (; p + 17 <= end; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 1));
            const int bits =
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(next, vb)));
            if (bits != 0)
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        }
    }
#endif
    for (; p + 1 < end; ++p)
        if (d[p] == a && d[p + 1] == b)
            return p;
    return end;
}

namespace {

inline bool EndsLineOrField(char c)
{
    return c == '\t' || c == '\n';
}

inline bool BlankInLine(char c)
{
    return c == ' ' || c == '\r' || c == '\v' || c == '\f';
}

// Whether a tab-separated line's field, trimmed, may start at p.
inline bool MayStartTabField(const char* d, std::size_t p)
{
    if (p == 0 || EndsLineOrField(d[p - 1]))
        return true;
    // A single blank counts only after another blank, a tab, a line feed or the start of the text.
    // So the "t" in "in town" is passed over, which spares a prefix search most words of prose.
    // With two blanks between the words it is reported although it stands inside a field, so a
    // result is only a candidate.
    return BlankInLine(d[p - 1]) && (p == 1 || EndsLineOrField(d[p - 2]) || BlankInLine(d[p - 2]));
}

#if defined(GLOSSIK_X86_KERNELS)
__attribute__((target("avx2"), always_inline)) inline __m256i LineOrFieldEnds(__m256i v)
{
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')),
                           _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
}

// Blanks, and \v, \f and \r (0x0B to 0x0D) in one range check.
__attribute__((target("avx2"), always_inline)) inline __m256i Blanks(__m256i v)
{
    // The subtraction wraps around: 0x0B to 0x0D become 0 to 2, while a line feed, 0x0A, becomes
    // 0xFF and fails the test against 2.
    const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8('\v'));
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                           _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(2)), t));
}

// 32 bytes a step: a field's first byte is common in prose (a prefix
// search's "t"), so the step must be cheap even when it holds one.
__attribute__((target("avx2"))) std::size_t NextTabFieldStartAvx2(const char* d, std::size_t p,
                                                                  std::size_t end, char a, char b)
{
    const __m256i va = _mm256_set1_epi8(a);
    const __m256i vb = _mm256_set1_epi8(b);
    for (; p + 32 <= end; p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p));
        const __m256i wanted = _mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb));
        // The two shifted loads are needed only when the block holds a or b at all.
        if (_mm256_testz_si256(wanted, wanted))
            continue;
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p - 1));
        const __m256i twoBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p - 2));
        const __m256i starts = _mm256_or_si256(
            LineOrFieldEnds(before),
            _mm256_and_si256(Blanks(before),
                             _mm256_or_si256(LineOrFieldEnds(twoBefore), Blanks(twoBefore))));
        const auto bits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(wanted, starts)));
        if (bits != 0)
            return p + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return p;
}
#endif

} // namespace

std::size_t NextTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    std::size_t p = from;
    // The vector steps load from d + p - 2, so the first two positions are tested one by one to
    // keep those loads inside the buffer.
    for (; p < end && p < 2; ++p)
        if ((d[p] == a || d[p] == b) && MayStartTabField(d, p))
            return p;
#if defined(GLOSSIK_X86_KERNELS)
    if (IndexKernel() != Kernel::Portable) {
        p = NextTabFieldStartAvx2(d, p, end, a, b);
        // As in NextPair, a hit in the last 31 bytes falls through and is found again by the scans
        // below, which start at it.
        if (p + 32 <= end)
            return p;
    }
#endif
#if defined(__SSE2__)
    if (VectorsAllowed()) {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i vt = _mm_set1_epi8('\v');
        const __m128i ff = _mm_set1_epi8('\f');
        auto ends = [&](__m128i v) {
            return _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, feed));
        };
        auto blanks = [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, cr)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, vt), _mm_cmpeq_epi8(v, ff)));
        };
        for (; p + 16 <= end; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
            const __m128i wanted = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
            if (_mm_movemask_epi8(wanted) == 0)
                continue;
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p - 1));
            const __m128i twoBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p - 2));
            const __m128i starts = _mm_or_si128(
                ends(before),
                _mm_and_si128(blanks(before), _mm_or_si128(ends(twoBefore), blanks(twoBefore))));
            // Bit i stands for the byte at p + i, so the lowest set bit is the earliest hit:
            // 0b1010 gives p + 1.
            const int bits = _mm_movemask_epi8(_mm_and_si128(wanted, starts));
            if (bits != 0)
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        }
    }
#endif
    for (; p < end; ++p)
        if ((d[p] == a || d[p] == b) && MayStartTabField(d, p))
            return p;
    return end;
}

} // namespace glossik::detail
