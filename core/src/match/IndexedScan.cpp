#include "match/IndexedScan.h"

#include "index/CpuFeatures.h"
#include "simd/Vectors.h"

#include <cstdint>

// The vector steps are written once (FieldStepsKernel.inc) and compiled for
// each instruction set in its namespace.
#define GLOSSIK_KERNEL "match/FieldStepsKernel.inc"
#define GLOSSIK_KERNEL_SSE2
#include "simd/ForEachSet.inc"

namespace glossik::detail {
namespace {

// Runs step(p) of the widest set the processor and the tests' switch
// allow (AVX2 at most unless k64), then of SSE2 for what is left of whole
// 16-byte vectors; true when one found something at p.
template <bool k64 = true, class Step> bool Stepped(std::size_t& p, Step&& step)
{
#if defined(GLOSSIK_X86_KERNELS)
    switch (IndexKernel()) {
    case Kernel::Avx512:
        if (k64 ? step(avx512::Tag{}, p) : step(avx2::Tag{}, p))
            return true;
        break;
    case Kernel::Avx2:
        if (step(avx2::Tag{}, p))
            return true;
        break;
    case Kernel::Portable:
        break;
    }
#endif
#if defined(__SSE2__)
    if (VectorsAllowed() && step(sse2::Tag{}, p))
        return true;
#endif
    (void)p;
    return false;
}

} // namespace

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
    if (!any && Stepped(p, [&](auto set, std::size_t& at) {
            return FieldStartStep(set, d, at, end, a, b);
        }))
        return p;
    for (; p < end; ++p)
        if (static_cast<unsigned char>(d[p - 1]) <= 0x20 &&
            static_cast<unsigned char>(d[p]) > 0x20 && (any || d[p] == a || d[p] == b))
            return p;
    return end;
}

std::size_t NextPair(const char* d, std::size_t from, std::size_t end, char a, char b)
{
    std::size_t p = from;
    // 64-byte steps read a line past every step's end: 20% slower on a rare
    // pair than 32-byte ones (EDICT, fastest of 40).
    if (Stepped<false>(p,
                       [&](auto set, std::size_t& at) { return PairStep(set, d, at, end, a, b); }))
        return p;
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

template <bool kSecond>
std::size_t FindTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                              char c, char e)
{
    std::size_t p = from;
    for (; p < end && p < 2; ++p)
        if ((d[p] == a || d[p] == b) && SecondFits<kSecond>(d, p, end, c, e) &&
            MayStartTabField(d, p))
            return p;
    if (p >= 2 && Stepped(p, [&](auto set, std::size_t& at) {
            return TabFieldStartStep<kSecond>(set, d, at, end, a, b, c, e);
        }))
        return p;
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
