#pragma once
// The one step the AVX-512 index scan keeps to itself: the fields counted
// over eight block masks at once, in a second pass after the blocks are
// read. Counting block by block beside the read, as the 32-byte scan does,
// took 5-15% longer on AVX-512 (bench/compare-builds.py on EDICT).

#include "simd/Vectors.h"

#include <cstddef>
#include <cstdint>

#if defined(GLOSSIK_X86_KERNELS)

namespace glossik::detail::avx512 {

// GCC 12's own headers leave the unused source of unmasked lane shifts
// undefined on purpose, and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The chunk index's count over eight block masks at a time: the fields
// ended before each block and, with kFieldStart, which picks start a field;
// with kPicks a bit in pickedBlocks for each block with a pick. Returns the
// blocks it took (a multiple of eight); the rest are counted one by one.
template <bool kFieldStart, bool kPicks>
__attribute__((target("avx512f,avx512bw"))) std::size_t
CountFields(std::uint64_t* masks, std::uint64_t* before, std::uint64_t* picked,
            std::uint64_t* pickedBlocks, std::size_t blocks, std::uint64_t& ended)
{
    // Bits counted by nibbles: no 64-bit popcount on every such processor.
    const __m512i nibbleBits = _mm512_set4_epi32(0x04030302, 0x03020201, 0x03020201, 0x02010100);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i zero = _mm512_setzero_si512();
    __m512i previous = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{1} << 63));
    std::size_t k = 0;
    for (; k + 8 <= blocks; k += 8) {
        const __m512i low = _mm512_loadu_si512(masks + k);
        const __m512i carry = _mm512_srli_epi64(_mm512_alignr_epi64(low, previous, 7), 63);
        const __m512i follows = _mm512_or_si512(_mm512_slli_epi64(low, 1), carry);
        const __m512i ends = _mm512_andnot_si512(follows, low);
        const __m512i bits = _mm512_add_epi8(
            _mm512_shuffle_epi8(nibbleBits, _mm512_and_si512(ends, nibble)),
            _mm512_shuffle_epi8(nibbleBits, _mm512_and_si512(_mm512_srli_epi64(ends, 4), nibble)));
        const __m512i count = _mm512_sad_epu8(bits, zero);
        // Counts before each lane: shifted by one, two and four lanes.
        __m512i sum = _mm512_add_epi64(count, _mm512_alignr_epi64(count, zero, 7));
        sum = _mm512_add_epi64(sum, _mm512_alignr_epi64(sum, zero, 6));
        sum = _mm512_add_epi64(sum, _mm512_alignr_epi64(sum, zero, 4));
        const __m512i upTo =
            _mm512_add_epi64(sum, _mm512_set1_epi64(static_cast<long long>(ended)));
        // A field under way at a block's start began before it.
        _mm512_storeu_si512(before + k,
                            _mm512_add_epi64(_mm512_sub_epi64(upTo, count),
                                             _mm512_xor_si512(carry, _mm512_set1_epi64(1))));
        if constexpr (kPicks) {
            __m512i picks = _mm512_loadu_si512(picked + k);
            if constexpr (kFieldStart) {
                picks = _mm512_and_si512(picks, _mm512_andnot_si512(low, follows));
                _mm512_storeu_si512(picked + k, picks);
            }
            pickedBlocks[k / 64] |= std::uint64_t{_mm512_test_epi64_mask(picks, picks)} << (k % 64);
        }
        ended += static_cast<std::uint64_t>(_mm_cvtsi128_si64(
            _mm512_castsi512_si128(_mm512_permutexvar_epi64(_mm512_set1_epi64(7), sum))));
        previous = low;
    }
    return k;
}
#pragma GCC diagnostic pop

} // namespace glossik::detail::avx512

#endif
