#include "match/IndexedScan.h"

#include "index/CpuFeatures.h"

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

#if defined(GLOSSIK_X86_KERNELS)
namespace {

__attribute__((target("avx2"))) std::size_t NextPairAvx2(const char* d, std::size_t p,
                                                         std::size_t end, char a, char b)
{
    const __m256i va = _mm256_set1_epi8(a);
    const __m256i vb = _mm256_set1_epi8(b);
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

std::size_t NextPair(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    std::size_t p = from;
#if defined(GLOSSIK_X86_KERNELS)
    if (IndexKernel() != Kernel::Portable) {
        p = NextPairAvx2(d, p, end, a, b);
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

inline bool AtMostBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// Whether a tab-separated line's field, trimmed, may start at p: after a tab
// or a line feed, or after two bytes of 0x20 or below (blanks after a tab or
// a line feed, and a few more places that the line's reader then turns
// down). One test that each kernel makes with a few instructions, whatever
// the bytes hold: a field's first byte is common in prose (a prefix
// search's "t"), so a step that holds one must stay cheap.
inline bool MayStartTabField(const char* d, std::size_t p)
{
    if (p == 0 || EndsLineOrField(d[p - 1]))
        return true;
    return AtMostBlank(d[p - 1]) && (p == 1 || AtMostBlank(d[p - 2]));
}

// The byte after p is c or e, when kSecond is set.
template <bool kSecond>
inline bool SecondFits(const char* d, std::size_t p, std::size_t end, char c, char e)
{
    return !kSecond || (p + 1 < end && (d[p + 1] == c || d[p + 1] == e));
}

#if defined(GLOSSIK_X86_KERNELS)
template <bool kSecond>
__attribute__((target("avx2"))) std::size_t
NextTabFieldStartAvx2(const char* d, std::size_t p, std::size_t end, char a, char b, char c, char e)
{
    const __m256i va = _mm256_set1_epi8(a);
    const __m256i vb = _mm256_set1_epi8(b);
    const __m256i vc = _mm256_set1_epi8(c);
    const __m256i ve = _mm256_set1_epi8(e);
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i blank = _mm256_set1_epi8(' ');
    for (; p + 32 + kSecond <= end; p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p - 1));
        const __m256i twoBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p - 2));
        __m256i wanted = _mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb));
        if constexpr (kSecond) {
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p + 1));
            wanted = _mm256_and_si256(
                wanted, _mm256_or_si256(_mm256_cmpeq_epi8(next, vc), _mm256_cmpeq_epi8(next, ve)));
        }
        const __m256i ends =
            _mm256_or_si256(_mm256_cmpeq_epi8(before, tab), _mm256_cmpeq_epi8(before, feed));
        const __m256i low =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(before, blank), before),
                             _mm256_cmpeq_epi8(_mm256_min_epu8(twoBefore, blank), twoBefore));
        const auto bits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(wanted, _mm256_or_si256(ends, low))));
        if (bits != 0)
            return p + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return p;
}

// The bytes equal to x or y: one compare when they differ in one bit at
// most (a letter's two cases), as the mask compares all take one port.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __mmask64 EitherOf(__m512i v,
                                                                                     char x, char y)
{
    const auto bit = static_cast<unsigned char>(x ^ y);
    if ((bit & (bit - 1)) == 0) {
        const __m512i m = _mm512_set1_epi8(static_cast<char>(bit));
        return _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, m),
                                      _mm512_set1_epi8(static_cast<char>(x | bit)));
    }
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(x)) |
           _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(y));
}

template <bool kSecond>
__attribute__((target("avx512f,avx512bw"))) std::size_t
NextTabFieldStartAvx512(const char* d, std::size_t p, std::size_t end, char a, char b, char c,
                        char e)
{
    const __m512i nine = _mm512_set1_epi8('\t');
    const __m512i two = _mm512_set1_epi8(2);
    const __m512i blank = _mm512_set1_epi8(' ');
    for (; p + 64 + kSecond <= end; p += 64) {
        const __m512i v = _mm512_loadu_si512(d + p);
        const __m512i before = _mm512_loadu_si512(d + p - 1);
        const __m512i twoBefore = _mm512_loadu_si512(d + p - 2);
        __mmask64 wanted = EitherOf(v, a, b);
        if constexpr (kSecond)
            wanted &= EitherOf(_mm512_loadu_si512(d + p + 1), c, e);
        // A tab or a line feed (9 and 10) in one compare.
        const __mmask64 ends = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(before, nine), two);
        const __mmask64 low =
            _mm512_mask_cmple_epu8_mask(_mm512_cmple_epu8_mask(before, blank), twoBefore, blank);
        const __mmask64 bits = wanted & (ends | low);
        if (bits != 0)
            return p + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    return p;
}
#endif

template <bool kSecond>
std::size_t FindTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                              char c, char e)
{
    std::size_t p = from;
    for (; p < end && p < 2; ++p)
        if ((d[p] == a || d[p] == b) && SecondFits<kSecond>(d, p, end, c, e) &&
            MayStartTabField(d, p))
            return p;
#if defined(GLOSSIK_X86_KERNELS)
    if (IndexKernel() == Kernel::Avx512) {
        p = NextTabFieldStartAvx512<kSecond>(d, p, end, a, b, c, e);
        if (p + 64 + kSecond <= end)
            return p;
    }
    if (IndexKernel() != Kernel::Portable) {
        p = NextTabFieldStartAvx2<kSecond>(d, p, end, a, b, c, e);
        if (p + 32 + kSecond <= end)
            return p;
    }
#endif
#if defined(__SSE2__)
    if (VectorsAllowed()) {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        const __m128i vc = _mm_set1_epi8(c);
        const __m128i ve = _mm_set1_epi8(e);
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i blank = _mm_set1_epi8(' ');
        for (; p + 16 + kSecond <= end; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p - 1));
            const __m128i twoBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p - 2));
            __m128i wanted = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
            if constexpr (kSecond) {
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 1));
                wanted = _mm_and_si128(
                    wanted, _mm_or_si128(_mm_cmpeq_epi8(next, vc), _mm_cmpeq_epi8(next, ve)));
            }
            const __m128i ends =
                _mm_or_si128(_mm_cmpeq_epi8(before, tab), _mm_cmpeq_epi8(before, feed));
            const __m128i low =
                _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(before, blank), before),
                              _mm_cmpeq_epi8(_mm_min_epu8(twoBefore, blank), twoBefore));
            const int bits = _mm_movemask_epi8(_mm_and_si128(wanted, _mm_or_si128(ends, low)));
            if (bits != 0)
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        }
    }
#endif
    for (; p < end; ++p)
        if ((d[p] == a || d[p] == b) && SecondFits<kSecond>(d, p, end, c, e) &&
            MayStartTabField(d, p))
            return p;
    return end;
}

} // namespace

std::size_t NextTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    return FindTabFieldStart<false>(d, from, end, a, b, a, b);
}

std::size_t NextTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                              char c, char e)
{
    return FindTabFieldStart<true>(d, from, end, a, b, c, e);
}

} // namespace glossik::detail
