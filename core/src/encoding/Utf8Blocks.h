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
// vector operations (simd/Vectors.h). Call into a namespace only from code built for the same
// instruction set (a function with the same target attribute) or through
// CheckBlocks, and only where CpuFeatures says the processor has it.

#include "simd/Vectors.h"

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

} // namespace glossik::detail

#endif

#define GLOSSIK_KERNEL "encoding/Utf8BlocksKernel.inc"
#include "simd/ForEachSet.inc"
