#include "IndexedScan.h"

#include "CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glossik::detail {

std::size_t NextFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                           bool any)
{
    std::size_t p = from;
    if (p >= end)
        return end;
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
            const __m128i starts = _mm_cmpeq_epi8(_mm_min_epu8(before, limit), before);
            const int bits = _mm_movemask_epi8(_mm_and_si128(wanted, starts));
            if (bits != 0)
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        }
    }
#endif
    for (; p < end; ++p)
        if (static_cast<unsigned char>(d[p - 1]) <= 0x20 &&
            static_cast<unsigned char>(d[p]) > 0x20 && (any || d[p] == a || d[p] == b))
            return p;
    return end;
}

std::size_t NextPair(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    std::size_t p = from;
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

} // namespace glossik::detail
