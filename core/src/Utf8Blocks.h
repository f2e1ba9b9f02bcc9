#pragma once
// The UTF-8 check of whole 64-byte blocks with AVX2, by lookup tables
// (Keiser and Lemire): each byte's high nibble and the byte before it (both
// nibbles) index three 16-entry tables whose entries are sets of the ways
// that byte pair could be wrong; the pair is wrong when the three share one.
// Third and fourth bytes are told by the leads two and three bytes back, and
// a run of ASCII only skips the tables. Nothing is looked at a byte at a
// time: what carries from step to step is the last 32 bytes and whether they
// ended inside a character.
//
// Step and the rest are built for AVX2: call them only from functions that
// are too (__attribute__((target("avx2")))) and only where
// __builtin_cpu_supports("avx2") says the processor has it.

#if defined(__x86_64__) && defined(__GNUC__)
#define GLOSSIK_HAVE_AVX2_UTF8 1

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define GLOSSIK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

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

GLOSSIK_AVX2_INLINE __m256i Table(const std::uint8_t (&t)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

// The bytes n places before each byte of block, the first ones from prev.
template <int n> GLOSSIK_AVX2_INLINE __m256i Before(__m256i block, __m256i prev)
{
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(prev, block, 0x21), 16 - n);
}

// Bit 7 set where a byte must be a continuation as a third or fourth one,
// other bits set where a pair is wrong.
GLOSSIK_AVX2_INLINE __m256i Errors(__m256i block, __m256i prev)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i before = Before<1>(block, prev);
    const __m256i beforeHigh = _mm256_and_si256(_mm256_srli_epi16(before, 4), nibble);
    const __m256i beforeLow = _mm256_and_si256(before, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
    const __m256i pairs =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(Table(kBeforeHigh), beforeHigh),
                                          _mm256_shuffle_epi8(Table(kBeforeLow), beforeLow)),
                         _mm256_shuffle_epi8(Table(kHigh), high));
    // Only E0-FF two back and F0-FF three back reach 0x80 and above.
    const __m256i third = _mm256_subs_epu8(Before<2>(block, prev), _mm256_set1_epi8(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(Before<3>(block, prev), _mm256_set1_epi8(0xF0 - 0x80));
    const __m256i must =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    // Two continuations where they must be, or where they must not.
    return _mm256_xor_si256(must, pairs);
}

// Non-zero where the block's last three bytes begin a character it does
// not finish.
GLOSSIK_AVX2_INLINE __m256i Open(__m256i block)
{
    const __m256i limit =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return _mm256_subs_epu8(block, limit);
}

} // namespace utf8blocks

// The state of a check that runs a stream of 64-byte blocks, begun at a
// character boundary.
struct Utf8Blocks {
    __m256i prev;  // the last 32 bytes
    __m256i open;  // non-zero when they end inside a character
    __m256i error; // non-zero once a byte was wrong
    bool high;     // a byte of 0x80 or above was seen

    GLOSSIK_AVX2_INLINE void Start()
    {
        prev = open = error = _mm256_setzero_si256();
        high = false;
    }

    // Checks 64 * blocks bytes. ASCII skips the tables only when all of them
    // are: one test for four blocks is well foreseen both in long ASCII runs
    // and in a glossary, where every few dozen bytes are not ASCII and a test
    // a block would go either way at random (four blocks a step check the
    // EDICT glossary in UTF-8 in two thirds of the time one block a step
    // takes).
    template <int blocks> GLOSSIK_AVX2_INLINE void Step(const unsigned char* p)
    {
        __m256i v[2 * blocks];
        __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int k = 0; k < 2 * blocks; ++k) {
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            any = _mm256_or_si256(any, v[k]);
        }
        if (_mm256_movemask_epi8(any) == 0) {
            // ASCII: right, unless the block before left a character open.
            error = _mm256_or_si256(error, open);
            open = _mm256_setzero_si256();
        } else {
            high = true;
#pragma GCC unroll 8
            for (int k = 0; k < 2 * blocks; ++k)
                error = _mm256_or_si256(error, utf8blocks::Errors(v[k], k == 0 ? prev : v[k - 1]));
            open = utf8blocks::Open(v[2 * blocks - 1]);
        }
        prev = v[2 * blocks - 1];
    }

    GLOSSIK_AVX2_INLINE bool Failed() const
    {
        return !_mm256_testz_si256(error, error);
    }

    // The stream ends after the last block: right when no byte was wrong and
    // no character was left open.
    GLOSSIK_AVX2_INLINE bool Finish() const
    {
        const __m256i wrong = _mm256_or_si256(error, open);
        return _mm256_testz_si256(wrong, wrong);
    }
};

#define GLOSSIK_AVX512_INLINE                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

// The same check 64 bytes a vector: the tables repeat in each 16-byte lane,
// and the bytes before a vector's first ones come in with one byte
// permutation across both vectors.
struct Utf8Blocks512 {
    __m512i prev;  // the last 64 bytes
    __m512i open;  // non-zero when they end inside a character
    __m512i error; // non-zero once a byte was wrong
    bool high;     // a byte of 0x80 or above was seen

    // A table four times over, one for each lane.
    struct Wide {
        alignas(64) std::uint8_t bytes[64];
    };
    static constexpr Wide Repeat(const std::uint8_t (&t)[16])
    {
        Wide wide{};
        for (int i = 0; i < 64; ++i)
            wide.bytes[i] = t[i % 16];
        return wide;
    }
    GLOSSIK_AVX512_INLINE static __m512i Table(const Wide& wide)
    {
        return _mm512_load_si512(wide.bytes);
    }

    // The bytes n places before each byte of block, the first ones from prev.
    template <int n> GLOSSIK_AVX512_INLINE static __m512i Before(__m512i block, __m512i prev)
    {
        // Index 64 + i - n: the block's own byte, or for i < n one of prev's last.
        const __m512i index = _mm512_add_epi8(
            _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                            45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                            27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                            9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
            _mm512_set1_epi8(static_cast<char>(64 - n)));
        return _mm512_permutex2var_epi8(prev, index, block);
    }

    GLOSSIK_AVX512_INLINE static __m512i Errors(__m512i block, __m512i prev)
    {
        using namespace utf8blocks;
        const __m512i nibble = _mm512_set1_epi8(0x0F);
        const __m512i before = Before<1>(block, prev);
        const __m512i beforeHigh = _mm512_and_si512(_mm512_srli_epi16(before, 4), nibble);
        const __m512i beforeLow = _mm512_and_si512(before, nibble);
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(block, 4), nibble);
        static constexpr Wide beforeHighTable = Repeat(kBeforeHigh);
        static constexpr Wide beforeLowTable = Repeat(kBeforeLow);
        static constexpr Wide highTable = Repeat(kHigh);
        const __m512i pairs = _mm512_and_si512(
            _mm512_and_si512(_mm512_shuffle_epi8(Table(beforeHighTable), beforeHigh),
                             _mm512_shuffle_epi8(Table(beforeLowTable), beforeLow)),
            _mm512_shuffle_epi8(Table(highTable), high));
        const __m512i third =
            _mm512_subs_epu8(Before<2>(block, prev), _mm512_set1_epi8(0xE0 - 0x80));
        const __m512i fourth =
            _mm512_subs_epu8(Before<3>(block, prev), _mm512_set1_epi8(0xF0 - 0x80));
        const __m512i must = _mm512_and_si512(_mm512_or_si512(third, fourth),
                                              _mm512_set1_epi8(static_cast<char>(0x80)));
        return _mm512_xor_si512(must, pairs);
    }

    GLOSSIK_AVX512_INLINE static __m512i Open(__m512i block)
    {
        // Non-zero where the last three bytes begin a character the block
        // does not finish.
        const __m512i limit = _mm512_mask_blend_epi8(
            std::uint64_t{0x7} << 61, _mm512_set1_epi8(-1),
            _mm512_set_epi8(static_cast<char>(0xC0 - 1), static_cast<char>(0xE0 - 1),
                            static_cast<char>(0xF0 - 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        return _mm512_subs_epu8(block, limit);
    }

    GLOSSIK_AVX512_INLINE void Start()
    {
        prev = open = error = _mm512_setzero_si512();
        high = false;
    }

    // Checks 64 * blocks bytes; ASCII skips the tables as Utf8Blocks::Step.
    template <int blocks> GLOSSIK_AVX512_INLINE void Step(const unsigned char* p)
    {
        __m512i v[blocks];
        __m512i any = _mm512_setzero_si512();
#pragma GCC unroll 4
        for (int k = 0; k < blocks; ++k) {
            v[k] = _mm512_loadu_si512(p + 64 * k);
            any = _mm512_or_si512(any, v[k]);
        }
        if (_mm512_movepi8_mask(any) == 0) {
            error = _mm512_or_si512(error, open);
            open = _mm512_setzero_si512();
        } else {
            high = true;
#pragma GCC unroll 4
            for (int k = 0; k < blocks; ++k)
                error = _mm512_or_si512(error, Errors(v[k], k == 0 ? prev : v[k - 1]));
            open = Open(v[blocks - 1]);
        }
        prev = v[blocks - 1];
    }

    GLOSSIK_AVX512_INLINE bool Failed() const
    {
        return _mm512_test_epi8_mask(error, error) != 0;
    }
};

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

#endif
