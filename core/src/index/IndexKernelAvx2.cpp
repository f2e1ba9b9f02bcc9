#include "encoding/Utf8Blocks.h"
#include "index/IndexKernels.h"
#include "text/ByteClasses.h"

#include <algorithm>

#if defined(GLOSSIK_X86_KERNELS)
#include <immintrin.h>

namespace glossik::detail {
namespace {

// The same with 32 bytes at a time and no byte taken one by one: a separator
// check for all of them at once, and the fields that end counted by bits.
// The low-byte mask of the 64 bytes at p, and in bad every byte the index
// cannot take: a control byte other than a separator, a CR before a field
// byte or last (which looks at p[64]). wanted gets the bytes the probe looks
// for (a pair by its first byte).
template <Probe::Kind kKind>
__attribute__((target("avx2,popcnt"), always_inline)) inline std::uint64_t
Avx2Block(const char* p, __m256i& bad, __m256i a, __m256i b, std::uint64_t& wanted)
{
    const __m256i limit = _mm256_set1_epi8(0x20);
    const __m256i nine = _mm256_set1_epi8(0x09);
    const __m256i four = _mm256_set1_epi8(0x04);
    const __m256i cr = _mm256_set1_epi8('\r');
    std::uint64_t low = 0;
    wanted = 0;
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i next =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
        const __m256i isLow = _mm256_cmpeq_epi8(_mm256_min_epu8(v, limit), v);
        const __m256i shifted = _mm256_sub_epi8(v, nine); // 0x09-0x0D become 0-4
        const __m256i separator =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(shifted, four), shifted),
                            _mm256_cmpeq_epi8(v, limit));
        bad = _mm256_or_si256(bad, _mm256_andnot_si256(separator, isLow));
        const __m256i lowNext = _mm256_cmpeq_epi8(_mm256_min_epu8(next, limit), next);
        bad = _mm256_or_si256(bad, _mm256_andnot_si256(lowNext, _mm256_cmpeq_epi8(v, cr)));
        low |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(isLow)))
               << (32 * half);
        __m256i want;
        if constexpr (kKind == Probe::Kind::Byte)
            want = _mm256_cmpeq_epi8(v, a);
        else if constexpr (kKind == Probe::Kind::Pair)
            want = _mm256_and_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(next, b));
        else if constexpr (kKind == Probe::Kind::FieldStart)
            want = _mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b));
        if constexpr (kKind != Probe::Kind::None)
            wanted |=
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(want)))
                << (32 * half);
    }
    return low;
}

// Notes a block's mask, the fields that end in it and what the probe picked.
template <Probe::Kind kKind>
__attribute__((target("avx2,popcnt"), always_inline)) inline void
Avx2Count(std::uint64_t low, std::uint64_t wanted, std::uint64_t& mask, std::uint64_t& before,
          std::uint64_t* picked, std::uint64_t& ended, std::uint64_t& carry)
{
    mask = low;
    before = ended + (carry ^ 1);
    const std::uint64_t starts = ~low & ((low << 1) | carry);
    if constexpr (kKind == Probe::Kind::FieldStart)
        *picked = wanted & starts;
    else if constexpr (kKind != Probe::Kind::None)
        *picked = wanted;
    ended += static_cast<std::uint64_t>(_mm_popcnt_u64(low & ~((low << 1) | carry)));
    carry = low >> 63;
}

// v within [lo, hi], unsigned, byte by byte
__attribute__((target("avx2"), always_inline)) inline __m256i Within(__m256i v, __m256i lo,
                                                                     __m256i hi)
{
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, lo), v),
                            _mm256_cmpeq_epi8(_mm256_min_epu8(v, hi), v));
}

// Looks for change patterns (ChangePatterns.h) in the 64 bytes at p (which
// reads p[64] and p[65]), with plain vector operations: a byte of `nearest`
// is zero where a pattern starts, and the least of each lane over all
// blocks is kept. A local of the scan, so that it stays in registers.
struct Avx2Changes {
    struct Pattern {
        __m256i lead, second, lo, span;
        bool three;
    };
    Pattern first{}, other{};
    std::size_t count = 0;
    bool rareLeads = false;
    __m256i nearest;

    __attribute__((target("avx2"))) explicit Avx2Changes(const ChangePatterns* c)
        : nearest(_mm256_set1_epi8(-1))
    {
        if (!c)
            return;
        count = c->count;
        rareLeads = c->rareLeads;
        for (std::size_t k = 0; k < count; ++k) {
            const BytePattern& q = c->patterns[k];
            (k == 0 ? first : other) = {_mm256_set1_epi8(static_cast<char>(q.lead)),
                                        _mm256_set1_epi8(static_cast<char>(q.second)),
                                        _mm256_set1_epi8(static_cast<char>(q.lo)),
                                        _mm256_set1_epi8(static_cast<char>(q.hi - q.lo)),
                                        q.lo != 0};
        }
    }

    __attribute__((target("avx2"), always_inline)) static inline __m256i
    Off(const Pattern& q, __m256i v, __m256i next, __m256i after)
    {
        const __m256i off =
            _mm256_or_si256(_mm256_xor_si256(v, q.lead), _mm256_xor_si256(next, q.second));
        return q.three
                   ? _mm256_or_si256(off, _mm256_subs_epu8(_mm256_sub_epi8(after, q.lo), q.span))
                   : off;
    }

    __attribute__((target("avx2"), always_inline)) inline void Block(const char* p)
    {
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            const char* at = p + 32 * half;
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            if (rareLeads) {
                const __m256i rare = _mm256_subs_epu8(
                    _mm256_sub_epi8(
                        v, _mm256_set1_epi8(static_cast<char>(ChangePatterns::kRareFirst))),
                    _mm256_set1_epi8(
                        static_cast<char>(ChangePatterns::kRareLast - ChangePatterns::kRareFirst)));
                nearest = _mm256_min_epu8(
                    nearest,
                    _mm256_min_epu8(
                        rare,
                        _mm256_min_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(
                                                                ChangePatterns::kRareAlso[0]))),
                                        _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(
                                                                ChangePatterns::kRareAlso[1]))))));
            }
            if (count > 0)
                nearest = _mm256_min_epu8(nearest, Off(first, v, next, after));
            if (count > 1)
                nearest = _mm256_min_epu8(nearest, Off(other, v, next, after));
        }
    }

    __attribute__((target("avx2"))) bool Seen() const
    {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(nearest, _mm256_setzero_si256())) != 0;
    }
};

// The same with 64 bytes at a time and no byte taken one by one: a separator
// check for all of them at once, and the fields that end counted by bits.
// The counts stay in registers, the bad bytes are gathered and tested once,
// and only the last block is copied to look past its end.
template <Probe::Kind kKind>
__attribute__((target("avx2,popcnt"))) bool
ScanAvx2(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
         const Probe& probe, std::uint64_t* picked, const ChangePatterns* changePatterns,
         bool* changesSeen, BlockScan& scan)
{
    const std::size_t blocks = (size + 63) / 64;
    // Blocks whose byte after them is in the text too: read in place.
    const std::size_t inPlace = size > 64 ? (size - 65) / 64 + 1 : 0;
    std::uint64_t carry = 1; // what stands before the chunk ends a field
    std::uint64_t ended = scan.ended;
    __m256i bad = _mm256_setzero_si256();
    const __m256i a = _mm256_set1_epi8(probe.a);
    const __m256i b = _mm256_set1_epi8(probe.b);
    std::uint64_t wanted = 0;
    Avx2Changes changes(changePatterns);
    const bool look = changePatterns != nullptr;
    for (std::size_t k = 0; k < inPlace; ++k) {
        const std::uint64_t low = Avx2Block<kKind>(d + 64 * k, bad, a, b, wanted);
        Avx2Count<kKind>(low, wanted, masks[k], before[k], Picked<kKind>(picked, k), ended, carry);
        if (look) {
            if (64 * k + 66 <= size) {
                changes.Block(d + 64 * k);
            } else { // the last block read in place: p[65] lies past the text
                const PaddedBlock copy(d + 64 * k, size - 64 * k);
                changes.Block(copy.bytes);
            }
        }
    }
    for (std::size_t k = inPlace; k < blocks; ++k) {
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        const PaddedBlock tail(d + at, valid);
        const std::uint64_t low = Avx2Block<kKind>(tail.bytes, bad, a, b, wanted);
        if (look)
            changes.Block(tail.bytes); // the stand-ins are ASCII: no pattern
        // The stand-ins past the end are picked out by no probe, nor are
        // they a pair's second byte.
        const std::uint64_t inText =
            valid < 64 ? (std::uint64_t{1} << valid) - 1 : ~std::uint64_t{0};
        wanted &= kKind == Probe::Kind::Pair ? inText >> 1 : inText;
        Avx2Count<kKind>(low, wanted, masks[k], before[k], Picked<kKind>(picked, k), ended, carry);
    }
    if (!_mm256_testz_si256(bad, bad))
        return false;
    if (look)
        *changesSeen = changes.Seen();
    NoteEnd(masks, blocks, ended, scan);
    return true;
}

} // namespace

bool ScanAvx2(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
              BlockScan& scan)
{
    const bool plain = ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        return ScanAvx2<kKind>(d, size, out.masks, out.before, probe, out.picked, out.changes,
                               out.changesSeen, scan);
    });
    if (plain && probe.kind != Probe::Kind::None)
        NotePickedBlocks(out.picked, (size + 63) / 64, out.pickedBlocks);
    return plain;
}

} // namespace glossik::detail

#endif
