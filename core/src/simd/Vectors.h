#pragma once
// The vector operations of each instruction set the kernels are built for,
// one namespace a set (sse2, avx2, avx512) under the same names, so that an
// algorithm is written once (an .inc included into each namespace, as
// Utf8Blocks.h and ChangeScan.h do through ForEachSet.inc) and compiled per
// set; the kernels' intrinsics live in this folder. A small layer of our own
// rather than Highway: Debian 12's 1.0.3 lacks <= on unsigned bytes for
// its 128-bit x86 targets, its run-time choice needs libhwy, which Debian builds for
// Linux only, and it probes the processor itself, beside CpuFeatures and the
// switch the tests run every set with. Call into a namespace only from code
// built for the same set (inside its GLOSSIK_TARGET_BEGIN region or a
// function with that target attribute), and only where CpuFeatures says the
// processor has it.

#include "index/CpuFeatures.h"

#include <cstdint>

#define GLOSSIK_VECTOR_INLINE __attribute__((always_inline)) inline
#define GLOSSIK_VECTOR_LAMBDA __attribute__((always_inline))

#if defined(GLOSSIK_X86_KERNELS)
#include <immintrin.h>

// Everything defined between BEGIN and END is built for the instruction set
// named; GCC and clang say so in their own words.
#if defined(__clang__)
#define GLOSSIK_TARGET_BEGIN(set)                                                                  \
    _Pragma(GLOSSIK_STRINGIFY(                                                                     \
        clang attribute push(__attribute__((target(set))), apply_to = function)))
#define GLOSSIK_TARGET_END _Pragma("clang attribute pop")
#else
#define GLOSSIK_TARGET_BEGIN(set)                                                                  \
    _Pragma("GCC push_options") _Pragma(GLOSSIK_STRINGIFY(GCC target(set)))
#define GLOSSIK_TARGET_END _Pragma("GCC pop_options")
#endif
#define GLOSSIK_STRINGIFY(x) #x

namespace glossik::detail {

GLOSSIK_TARGET_BEGIN("avx2")
namespace avx2 {

// 32-byte vectors, two to a block.
using V = __m256i;
constexpr int kBytes = 32;

GLOSSIK_VECTOR_INLINE V Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
GLOSSIK_VECTOR_INLINE V Zero()
{
    return _mm256_setzero_si256();
}
GLOSSIK_VECTOR_INLINE V Set1(int b)
{
    return _mm256_set1_epi8(static_cast<char>(b));
}
GLOSSIK_VECTOR_INLINE V Or(V a, V b)
{
    return _mm256_or_si256(a, b);
}
GLOSSIK_VECTOR_INLINE V And(V a, V b)
{
    return _mm256_and_si256(a, b);
}
GLOSSIK_VECTOR_INLINE V Xor(V a, V b)
{
    return _mm256_xor_si256(a, b);
}
GLOSSIK_VECTOR_INLINE V SubSat(V a, V b)
{
    return _mm256_subs_epu8(a, b);
}
GLOSSIK_VECTOR_INLINE V HighNibbles(V v)
{
    return And(_mm256_srli_epi16(v, 4), Set1(0x0F));
}
GLOSSIK_VECTOR_INLINE bool AnyHigh(V v)
{
    return _mm256_movemask_epi8(v) != 0;
}
GLOSSIK_VECTOR_INLINE bool IsZero(V v)
{
    return _mm256_testz_si256(v, v);
}
// A 16-entry table looked up in each 16-byte lane.
GLOSSIK_VECTOR_INLINE V Lookup(const std::uint8_t (&table)[16], V index)
{
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
        index);
}
// The bytes n places before each byte of block, the first ones from prev.
template <int n> GLOSSIK_VECTOR_INLINE V Before(V block, V prev)
{
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(prev, block, 0x21), 16 - n);
}
// Subtracted from a vector, non-zero only where its last three bytes begin
// a character it does not finish.
GLOSSIK_VECTOR_INLINE V OpenLimit()
{
    return _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                            static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
}
GLOSSIK_VECTOR_INLINE V Load(const char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
GLOSSIK_VECTOR_INLINE V Sub(V a, V b)
{
    return _mm256_sub_epi8(a, b);
}
GLOSSIK_VECTOR_INLINE V Min(V a, V b)
{
    return _mm256_min_epu8(a, b);
}
// x | (a ^ b)
GLOSSIK_VECTOR_INLINE V OrXor(V x, V a, V b)
{
    return _mm256_or_si256(x, _mm256_xor_si256(a, b));
}
GLOSSIK_VECTOR_INLINE bool AnyZero(V v)
{
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0;
}

// A lane mask, as compares leave it: here a vector of 0xFF and 0 bytes.
using M = __m256i;
GLOSSIK_VECTOR_INLINE M Eq(V a, V b)
{
    return _mm256_cmpeq_epi8(a, b);
}
// a <= b, unsigned
GLOSSIK_VECTOR_INLINE M LessEq(V a, V b)
{
    return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a);
}
// The lanes of m where a and b have the same byte.
GLOSSIK_VECTOR_INLINE M EqWhere(M m, V a, V b)
{
    return _mm256_and_si256(m, _mm256_cmpeq_epi8(a, b));
}
GLOSSIK_VECTOR_INLINE M OrMask(M a, M b)
{
    return _mm256_or_si256(a, b);
}
GLOSSIK_VECTOR_INLINE M AndMask(M a, M b)
{
    return _mm256_and_si256(a, b);
}
// One bit a lane, the first lane lowest.
GLOSSIK_VECTOR_INLINE std::uint64_t Bits(M m)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}
// The greater of acc and x where m is set, acc elsewhere.
GLOSSIK_VECTOR_INLINE V MaxWhere(V acc, M m, V x)
{
    return _mm256_max_epu8(acc, _mm256_and_si256(m, x));
}
// The lanes of m where a <= b, unsigned.
GLOSSIK_VECTOR_INLINE M LessEqWhere(M m, V a, V b)
{
    return _mm256_and_si256(m, _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a));
}
GLOSSIK_VECTOR_INLINE M NoLanes()
{
    return _mm256_setzero_si256();
}

} // namespace avx2
GLOSSIK_TARGET_END

GLOSSIK_TARGET_BEGIN("avx512f,avx512bw")
namespace avx512 {

// 64-byte vectors, one to a block.
using V = __m512i;
constexpr int kBytes = 64;

GLOSSIK_VECTOR_INLINE V Load(const unsigned char* p)
{
    return _mm512_loadu_si512(p);
}
GLOSSIK_VECTOR_INLINE V Zero()
{
    return _mm512_setzero_si512();
}
GLOSSIK_VECTOR_INLINE V Set1(int b)
{
    return _mm512_set1_epi8(static_cast<char>(b));
}
GLOSSIK_VECTOR_INLINE V Or(V a, V b)
{
    return _mm512_or_si512(a, b);
}
GLOSSIK_VECTOR_INLINE V And(V a, V b)
{
    return _mm512_and_si512(a, b);
}
GLOSSIK_VECTOR_INLINE V Xor(V a, V b)
{
    return _mm512_xor_si512(a, b);
}
GLOSSIK_VECTOR_INLINE V SubSat(V a, V b)
{
    return _mm512_subs_epu8(a, b);
}
GLOSSIK_VECTOR_INLINE V HighNibbles(V v)
{
    return And(_mm512_srli_epi16(v, 4), Set1(0x0F));
}
GLOSSIK_VECTOR_INLINE bool AnyHigh(V v)
{
    return _mm512_movepi8_mask(v) != 0;
}
GLOSSIK_VECTOR_INLINE bool IsZero(V v)
{
    return _mm512_test_epi8_mask(v, v) == 0;
}
GLOSSIK_VECTOR_INLINE V Lookup(const std::uint8_t (&table)[16], V index)
{
    return _mm512_shuffle_epi8(
        _mm512_maskz_broadcast_i32x4(0xFFFF,
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
        index);
}
// The bytes n places before each byte of block, the first ones from prev:
// prev's last 16 bytes and block's first 48 side by side, then each 16-byte
// lane joined with the one before, as the 32-byte form does.
template <int n> GLOSSIK_VECTOR_INLINE V Before(V block, V prev)
{
    return _mm512_alignr_epi8(block, _mm512_maskz_alignr_epi32(0xFFFF, block, prev, 12), 16 - n);
}
GLOSSIK_VECTOR_INLINE V OpenLimit()
{
    return _mm512_mask_blend_epi8(
        std::uint64_t{0x7} << 61, _mm512_set1_epi8(-1),
        _mm512_set_epi8(static_cast<char>(0xC0 - 1), static_cast<char>(0xE0 - 1),
                        static_cast<char>(0xF0 - 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}
GLOSSIK_VECTOR_INLINE V Load(const char* p)
{
    return _mm512_loadu_si512(p);
}
GLOSSIK_VECTOR_INLINE V Sub(V a, V b)
{
    return _mm512_sub_epi8(a, b);
}
GLOSSIK_VECTOR_INLINE V Min(V a, V b)
{
    return _mm512_min_epu8(a, b);
}
// x | (a ^ b), in one step
GLOSSIK_VECTOR_INLINE V OrXor(V x, V a, V b)
{
    return _mm512_ternarylogic_epi32(x, a, b, 0xF6);
}
GLOSSIK_VECTOR_INLINE bool AnyZero(V v)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) != 0;
}

// A lane mask, as compares leave it: here a mask register.
using M = __mmask64;
GLOSSIK_VECTOR_INLINE M Eq(V a, V b)
{
    return _mm512_cmpeq_epi8_mask(a, b);
}
// a <= b, unsigned
GLOSSIK_VECTOR_INLINE M LessEq(V a, V b)
{
    return _mm512_cmple_epu8_mask(a, b);
}
// The lanes of m where a and b have the same byte.
GLOSSIK_VECTOR_INLINE M EqWhere(M m, V a, V b)
{
    return _mm512_mask_cmpeq_epi8_mask(m, a, b);
}
GLOSSIK_VECTOR_INLINE M OrMask(M a, M b)
{
    return _kor_mask64(a, b);
}
GLOSSIK_VECTOR_INLINE M AndMask(M a, M b)
{
    return _kand_mask64(a, b);
}
// One bit a lane, the first lane lowest.
GLOSSIK_VECTOR_INLINE std::uint64_t Bits(M m)
{
    return _cvtmask64_u64(m);
}
// The greater of acc and x where m is set, acc elsewhere.
GLOSSIK_VECTOR_INLINE V MaxWhere(V acc, M m, V x)
{
    return _mm512_mask_max_epu8(acc, m, acc, x);
}
// The lanes of m where a <= b, unsigned.
GLOSSIK_VECTOR_INLINE M LessEqWhere(M m, V a, V b)
{
    return _mm512_mask_cmple_epu8_mask(m, a, b);
}
GLOSSIK_VECTOR_INLINE M NoLanes()
{
    return 0;
}

} // namespace avx512
GLOSSIK_TARGET_END

} // namespace glossik::detail

#endif

#if defined(__SSE2__)
#include <emmintrin.h>

namespace glossik::detail::sse2 {

// 16-byte vectors, every x86-64 processor's: built without a target region.
using V = __m128i;
constexpr int kBytes = 16;
using M = __m128i; // a vector of 0xFF and 0 bytes

GLOSSIK_VECTOR_INLINE V Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
GLOSSIK_VECTOR_INLINE V Set1(int b)
{
    return _mm_set1_epi8(static_cast<char>(b));
}
GLOSSIK_VECTOR_INLINE V Sub(V a, V b)
{
    return _mm_sub_epi8(a, b);
}
GLOSSIK_VECTOR_INLINE M Eq(V a, V b)
{
    return _mm_cmpeq_epi8(a, b);
}
// a <= b, unsigned
GLOSSIK_VECTOR_INLINE M LessEq(V a, V b)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a);
}
GLOSSIK_VECTOR_INLINE V Load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
GLOSSIK_VECTOR_INLINE V Or(V a, V b)
{
    return _mm_or_si128(a, b);
}
GLOSSIK_VECTOR_INLINE M OrMask(M a, M b)
{
    return _mm_or_si128(a, b);
}
GLOSSIK_VECTOR_INLINE M AndMask(M a, M b)
{
    return _mm_and_si128(a, b);
}
GLOSSIK_VECTOR_INLINE M EqWhere(M m, V a, V b)
{
    return _mm_and_si128(m, _mm_cmpeq_epi8(a, b));
}
GLOSSIK_VECTOR_INLINE M LessEqWhere(M m, V a, V b)
{
    return _mm_and_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(a, b), a));
}
GLOSSIK_VECTOR_INLINE M NoLanes()
{
    return _mm_setzero_si128();
}
GLOSSIK_VECTOR_INLINE std::uint64_t Bits(M m)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(m));
}
// The bytes of a where m is set, of b elsewhere.
GLOSSIK_VECTOR_INLINE V Select(M m, V a, V b)
{
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
GLOSSIK_VECTOR_INLINE void Store(char* p, V v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace glossik::detail::sse2

#endif
