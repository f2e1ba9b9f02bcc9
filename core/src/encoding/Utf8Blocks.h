#pragma once
// The UTF-8 check of whole 64-byte blocks, by lookup tables (Keiser and
// Lemire): each byte's high nibble and the byte before it (both nibbles)
// index three 16-entry tables whose entries are sets of the ways that byte
// pair could be wrong; the pair is wrong when the three share one. Third and
// fourth bytes are told by the leads two and three bytes back, and a run of
// ASCII only skips the tables. Nothing is looked at a byte at a time: what
// carries from step to step is the last vector and whether it ended inside a
// character.
//
// The algorithm is written once (Utf8BlocksKernel.inc) and compiled for each
// instruction set in a namespace of its own, avx2 and avx512, on that set's
// vector operations. Call into a namespace only from code built for the same
// instruction set (a function with the same target attribute) or through
// CheckBlocks, and only where CpuFeatures says the processor has it.

#include "index/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

namespace glossik::detail {

// How many of the last bytes before end (at most three, all checked by the
// blocks) belong to a character that goes on past end.
inline std::size_t OpenTail(const unsigned char* end)
{
    if (end[-1] >= 0xC0)
        return 1;
    if (end[-2] >= 0xE0)
        return 2;
    if (end[-3] >= 0xF0)
        return 3;
    return 0;
}

} // namespace glossik::detail

#if defined(GLOSSIK_X86_KERNELS)
#include <immintrin.h>

namespace glossik::detail {

namespace utf8blocks {

// The ways a byte pair (the byte before, then the byte) can be wrong.
constexpr std::uint8_t kTooShort = 1 << 0;  // a lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;   // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2; // E0 80-9F
constexpr std::uint8_t kTooLarge = 1 << 3;  // F4 90-BF; F5-FF, then 90-BF
constexpr std::uint8_t kSurrogate = 1 << 4; // ED A0-BF
constexpr std::uint8_t kOverlong2 = 1 << 5; // C0 or C1, then a continuation
// F0 80-8F and F5-FF 80-8F share a bit: the high nibble F and the second
// byte's 8 pick both, the lead's low nibble tells them apart.
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
// Two continuations: right only as a character's third or fourth byte,
// which the leads two and three bytes back decide.
constexpr std::uint8_t kTwoConts = 1 << 7;
// Whatever the low nibble of the byte before.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// By the high nibble of the byte before.
alignas(16) constexpr std::uint8_t kBeforeHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong, // ASCII
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,                                          // 80-BF
    kTooShort | kOverlong2,                             // C0-CF
    kTooShort,                                          // D0-DF
    kTooShort | kOverlong3 | kSurrogate,                // E0-EF
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4, // F0-FF
};

// By the low nibble of the byte before.
alignas(16) constexpr std::uint8_t kBeforeLow[16] = {
    kCarry | kOverlong2 | kOverlong3 | kOverlong4, // C0 E0 F0
    kCarry | kOverlong2,                           // C1
    kCarry,
    kCarry,
    kCarry | kTooLarge, // F4
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, // ED
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

// By the high nibble of the byte itself.
alignas(16) constexpr std::uint8_t kHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4, // 80-8F
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                  // 90-9F
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                  // A0-AF
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                  // B0-BF
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

} // namespace utf8blocks

#define GLOSSIK_BLOCKS_INLINE __attribute__((always_inline)) inline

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

GLOSSIK_TARGET_BEGIN("avx2")
namespace avx2 {

// 32-byte vectors, two to a block.
using V = __m256i;
constexpr int kBytes = 32;

GLOSSIK_BLOCKS_INLINE V Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
GLOSSIK_BLOCKS_INLINE V Zero()
{
    return _mm256_setzero_si256();
}
GLOSSIK_BLOCKS_INLINE V Set1(int b)
{
    return _mm256_set1_epi8(static_cast<char>(b));
}
GLOSSIK_BLOCKS_INLINE V Or(V a, V b)
{
    return _mm256_or_si256(a, b);
}
GLOSSIK_BLOCKS_INLINE V And(V a, V b)
{
    return _mm256_and_si256(a, b);
}
GLOSSIK_BLOCKS_INLINE V Xor(V a, V b)
{
    return _mm256_xor_si256(a, b);
}
GLOSSIK_BLOCKS_INLINE V SubSat(V a, V b)
{
    return _mm256_subs_epu8(a, b);
}
GLOSSIK_BLOCKS_INLINE V HighNibbles(V v)
{
    return And(_mm256_srli_epi16(v, 4), Set1(0x0F));
}
GLOSSIK_BLOCKS_INLINE bool AnyHigh(V v)
{
    return _mm256_movemask_epi8(v) != 0;
}
GLOSSIK_BLOCKS_INLINE bool IsZero(V v)
{
    return _mm256_testz_si256(v, v);
}
// A 16-entry table looked up in each 16-byte lane.
GLOSSIK_BLOCKS_INLINE V Lookup(const std::uint8_t (&table)[16], V index)
{
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
        index);
}
// The bytes n places before each byte of block, the first ones from prev.
template <int n> GLOSSIK_BLOCKS_INLINE V Before(V block, V prev)
{
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(prev, block, 0x21), 16 - n);
}
// Subtracted from a vector, non-zero only where its last three bytes begin
// a character it does not finish.
GLOSSIK_BLOCKS_INLINE V OpenLimit()
{
    return _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                            static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
}

#include "encoding/Utf8BlocksKernel.inc"

} // namespace avx2
GLOSSIK_TARGET_END

GLOSSIK_TARGET_BEGIN("avx512f,avx512bw")
namespace avx512 {

// 64-byte vectors, one to a block.
using V = __m512i;
constexpr int kBytes = 64;

GLOSSIK_BLOCKS_INLINE V Load(const unsigned char* p)
{
    return _mm512_loadu_si512(p);
}
GLOSSIK_BLOCKS_INLINE V Zero()
{
    return _mm512_setzero_si512();
}
GLOSSIK_BLOCKS_INLINE V Set1(int b)
{
    return _mm512_set1_epi8(static_cast<char>(b));
}
GLOSSIK_BLOCKS_INLINE V Or(V a, V b)
{
    return _mm512_or_si512(a, b);
}
GLOSSIK_BLOCKS_INLINE V And(V a, V b)
{
    return _mm512_and_si512(a, b);
}
GLOSSIK_BLOCKS_INLINE V Xor(V a, V b)
{
    return _mm512_xor_si512(a, b);
}
GLOSSIK_BLOCKS_INLINE V SubSat(V a, V b)
{
    return _mm512_subs_epu8(a, b);
}
GLOSSIK_BLOCKS_INLINE V HighNibbles(V v)
{
    return And(_mm512_srli_epi16(v, 4), Set1(0x0F));
}
GLOSSIK_BLOCKS_INLINE bool AnyHigh(V v)
{
    return _mm512_movepi8_mask(v) != 0;
}
GLOSSIK_BLOCKS_INLINE bool IsZero(V v)
{
    return _mm512_test_epi8_mask(v, v) == 0;
}
GLOSSIK_BLOCKS_INLINE V Lookup(const std::uint8_t (&table)[16], V index)
{
    return _mm512_shuffle_epi8(
        _mm512_maskz_broadcast_i32x4(0xFFFF,
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
        index);
}
// The bytes n places before each byte of block, the first ones from prev:
// prev's last 16 bytes and block's first 48 side by side, then each 16-byte
// lane joined with the one before, as the 32-byte form does.
template <int n> GLOSSIK_BLOCKS_INLINE V Before(V block, V prev)
{
    return _mm512_alignr_epi8(block, _mm512_maskz_alignr_epi32(0xFFFF, block, prev, 12), 16 - n);
}
GLOSSIK_BLOCKS_INLINE V OpenLimit()
{
    return _mm512_mask_blend_epi8(
        std::uint64_t{0x7} << 61, _mm512_set1_epi8(-1),
        _mm512_set_epi8(static_cast<char>(0xC0 - 1), static_cast<char>(0xE0 - 1),
                        static_cast<char>(0xF0 - 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

#include "encoding/Utf8BlocksKernel.inc"

} // namespace avx512
GLOSSIK_TARGET_END

#undef GLOSSIK_BLOCKS_INLINE

} // namespace glossik::detail

#endif
