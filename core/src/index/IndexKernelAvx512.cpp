#include "encoding/Utf8Blocks.h"
#include "index/IndexKernels.h"

#if defined(GLOSSIK_X86_KERNELS)
#include <immintrin.h>

namespace glossik::detail {
namespace {

// The same again with 64 bytes a step into mask registers, in two passes.
// The first only notes each block's low bytes and picks; what the index
// cannot take is gathered with plain vector operations (compares into a mask
// are what such a step is short of) and judged once at the end:
// controls keeps, over the low bytes, the greatest of min(b - 9, b ^ 0x20),
// 4 or less just for the separators and CR; crs gathers, over the CRs, the
// byte after each less 0x20, which is not 0 just before a field byte.
struct Avx512Checks {
    __m512i controls;
    __m512i crs;
};

// One block of the first pass: v holds its bytes and next the bytes one on
// (zero past the text); in marks the bytes in the text.
template <Probe::Kind kKind>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void
Avx512Block(__m512i v, __m512i next, __mmask64 in, Avx512Checks& checks, const __m512i& a,
            const __m512i& b, std::uint64_t& mask, std::uint64_t* picked)
{
    const __m512i limit = _mm512_set1_epi8(0x20);
    const __mmask64 low = _mm512_mask_cmple_epu8_mask(in, v, limit);
    checks.controls = _mm512_mask_max_epu8(
        checks.controls, low, checks.controls,
        _mm512_min_epu8(_mm512_sub_epi8(v, _mm512_set1_epi8(0x09)), _mm512_xor_si512(v, limit)));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i isCr = // 0xFF at a CR, 0 elsewhere
        _mm512_sub_epi8(_mm512_min_epu8(_mm512_xor_si512(v, _mm512_set1_epi8('\r')), one), one);
    checks.crs = _mm512_ternarylogic_epi32(checks.crs, _mm512_subs_epu8(next, limit), isCr,
                                           0xF8); // crs | (after & isCr)
    mask = _cvtmask64_u64(low);
    if constexpr (kKind == Probe::Kind::Byte) {
        *picked = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(in, v, a));
    } else if constexpr (kKind == Probe::Kind::Pair) {
        *picked = _cvtmask64_u64(
            _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(in, v, a), next, b));
    } else if constexpr (kKind == Probe::Kind::FieldStart) {
        // Whether the byte starts a field is left to the second pass.
        *picked = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(in, v, a) |
                                 _mm512_mask_cmpeq_epi8_mask(in, v, b));
    }
}

// GCC 12's own headers leave the unused source of unmasked lane shifts
// undefined on purpose, and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The second pass, over eight block masks at a time: the fields ended before
// each block and, for a prefix search, which picks start a field; a bit in
// pickedBlocks for each block with a pick. Returns the blocks it took.
template <Probe::Kind kKind>
__attribute__((target("avx512f,avx512bw"))) std::size_t
Avx512Counts(std::uint64_t* masks, std::uint64_t* before, std::uint64_t* picked,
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
        if constexpr (kKind != Probe::Kind::None) {
            __m512i picks = _mm512_loadu_si512(picked + k);
            if constexpr (kKind == Probe::Kind::FieldStart) {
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

// Looks for change patterns (ChangePatterns.h) in the first pass's blocks,
// with plain vector operations (the index's own compares into masks keep
// the one port for them busy): a byte of `nearest` is zero where a pattern
// starts, and the least of each lane over all blocks is kept. A local of
// the scan, so that it stays in registers.
struct Avx512Changes {
    struct Pattern {
        __m512i lead, second, lo, span;
        bool three;
    };
    Pattern first{}, other{};
    std::size_t count = 0;
    bool rareLeads = false;
    __m512i nearest;

    __attribute__((target("avx512f,avx512bw"))) explicit Avx512Changes(const ChangePatterns* c)
        : nearest(_mm512_set1_epi8(-1))
    {
        if (!c)
            return;
        count = c->count;
        rareLeads = c->rareLeads;
        for (std::size_t k = 0; k < count; ++k) {
            const BytePattern& q = c->patterns[k];
            (k == 0 ? first : other) = {_mm512_set1_epi8(static_cast<char>(q.lead)),
                                        _mm512_set1_epi8(static_cast<char>(q.second)),
                                        _mm512_set1_epi8(static_cast<char>(q.lo)),
                                        _mm512_set1_epi8(static_cast<char>(q.hi - q.lo)),
                                        q.lo != 0};
        }
    }

    __attribute__((target("avx512f,avx512bw"), always_inline)) static inline __m512i
    Off(const Pattern& q, __m512i v, __m512i next, __m512i after)
    {
        // (v ^ lead) | (next ^ second)
        const __m512i off =
            _mm512_ternarylogic_epi32(_mm512_xor_si512(v, q.lead), next, q.second, 0xF6);
        return q.three
                   ? _mm512_or_si512(off, _mm512_subs_epu8(_mm512_sub_epi8(after, q.lo), q.span))
                   : off;
    }

    // v, next and after: the bytes at i, i + 1 and i + 2 (zero past the text).
    __attribute__((target("avx512f,avx512bw"), always_inline)) inline void
    Block(__m512i v, __m512i next, __m512i after)
    {
        if (rareLeads) {
            const __m512i rare = _mm512_subs_epu8(
                _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(ChangePatterns::kRareFirst))),
                _mm512_set1_epi8(
                    static_cast<char>(ChangePatterns::kRareLast - ChangePatterns::kRareFirst)));
            nearest = _mm512_min_epu8(
                nearest, _mm512_min_epu8(
                             rare, _mm512_min_epu8(
                                       _mm512_xor_si512(v, _mm512_set1_epi8(static_cast<char>(
                                                               ChangePatterns::kRareAlso[0]))),
                                       _mm512_xor_si512(v, _mm512_set1_epi8(static_cast<char>(
                                                               ChangePatterns::kRareAlso[1]))))));
        }
        if (count > 0)
            nearest = _mm512_min_epu8(nearest, Off(first, v, next, after));
        if (count > 1)
            nearest = _mm512_min_epu8(nearest, Off(other, v, next, after));
    }

    __attribute__((target("avx512f,avx512bw"))) bool Seen() const
    {
        return _mm512_cmpeq_epi8_mask(nearest, _mm512_setzero_si512()) != 0;
    }
};

template <Probe::Kind kKind>
__attribute__((target("avx512f,avx512bw,popcnt"))) bool
ScanAvx512(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
           const Probe& probe, std::uint64_t* picked, std::uint64_t* pickedBlocks,
           const ChangePatterns* changePatterns, bool* changesSeen, BlockScan& scan)
{
    // A CR last of all may yet have its LF to come.
    if (size != 0 && d[size - 1] == '\r')
        return false;
    const std::size_t blocks = (size + 63) / 64;
    // Blocks whose byte after them is in the text too: read in place.
    const std::size_t inPlace = size > 64 ? (size - 65) / 64 + 1 : 0;
    const __m512i a = _mm512_set1_epi8(probe.a);
    const __m512i b = _mm512_set1_epi8(probe.b);
    Avx512Checks checks{_mm512_setzero_si512(), _mm512_setzero_si512()};
    const __mmask64 all = ~__mmask64{0};
    Avx512Changes changes(changePatterns);
    const bool look = changePatterns != nullptr;
    for (std::size_t k = 0; k < inPlace; ++k) {
        const char* p = d + 64 * k;
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i next = _mm512_loadu_si512(p + 1);
        Avx512Block<kKind>(v, next, all, checks, a, b, masks[k], Picked<kKind>(picked, k));
        if (look)
            changes.Block(
                v, next,
                64 * k + 66 <= size
                    ? _mm512_loadu_si512(p + 2)
                    : _mm512_maskz_loadu_epi8(
                          _cvtu64_mask64(~std::uint64_t{0} >> (64 * k + 66 - size)), p + 2));
    }
    for (std::size_t k = inPlace; k < blocks; ++k) {
        // The last bytes, without reading past them.
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        const __mmask64 in = valid == 64 ? all : _cvtu64_mask64((std::uint64_t{1} << valid) - 1);
        const __m512i v = _mm512_maskz_loadu_epi8(in, d + at);
        const __m512i next = _mm512_maskz_loadu_epi8(_kshiftri_mask64(in, 1), d + at + 1);
        Avx512Block<kKind>(v, next, in, checks, a, b, masks[k], Picked<kKind>(picked, k));
        if (look)
            changes.Block(v, next, _mm512_maskz_loadu_epi8(_kshiftri_mask64(in, 2), d + at + 2));
    }
    if (_mm512_cmpgt_epu8_mask(checks.controls, _mm512_set1_epi8(0x04)) != 0 ||
        _mm512_test_epi8_mask(checks.crs, checks.crs) != 0)
        return false;
    if (look)
        *changesSeen = changes.Seen();
    std::uint64_t ended = scan.ended;
    std::size_t k = Avx512Counts<kKind>(masks, before, picked, pickedBlocks, blocks, ended);
    std::uint64_t carry = k ? masks[k - 1] >> 63 : 1;
    for (; k < blocks; ++k) {
        const std::uint64_t low = masks[k];
        const std::uint64_t follows = (low << 1) | carry;
        before[k] = ended + (carry ^ 1);
        if constexpr (kKind == Probe::Kind::FieldStart)
            picked[k] &= ~low & follows;
        if constexpr (kKind != Probe::Kind::None)
            pickedBlocks[k / 64] |= std::uint64_t{picked[k] != 0} << (k % 64);
        ended += static_cast<std::uint64_t>(_mm_popcnt_u64(low & ~follows));
        carry = low >> 63;
    }
    NoteEnd(masks, blocks, ended, scan);
    return true;
}

} // namespace

bool ScanAvx512(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
                BlockScan& scan)
{
    return ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        return ScanAvx512<kKind>(d, size, out.masks, out.before, probe, out.picked,
                                 out.pickedBlocks, out.changes, out.changesSeen, scan);
    });
}

} // namespace glossik::detail

#endif
