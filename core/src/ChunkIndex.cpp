#include "ChunkIndex.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace glossik::detail {
namespace {

// Bit i set where byte i of the 64 at p is 0x20 or below: separators, CR
// and the other control bytes.
std::uint64_t LowBytes(const char* p)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v))))
                << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i)
        if (static_cast<unsigned char>(p[i]) <= 0x20)
            mask |= std::uint64_t{1} << i;
#endif
    return mask;
}

std::uint64_t BitsUpTo(unsigned b) // bits 0..b
{
    return b == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << b) - 1;
}

std::uint64_t BitsBelow(unsigned b) // bits 0..b-1
{
    return (std::uint64_t{1} << b) - 1;
}

} // namespace

namespace {

struct BlockScan {
    std::uint64_t ended = 0;         // fields that ended before the byte looked at
    std::size_t previous = SIZE_MAX; // the last low byte seen; the chunk starts at an entry
};

// The positions of the 64 bytes at d + at (valid of them in the text) that
// the probe picks out; low is their low-byte mask, carry whether the byte
// before them ends a field.
std::uint64_t PickPortable(const char* d, std::size_t size, std::size_t at, std::size_t valid,
                           const Probe& probe, std::uint64_t low, std::uint64_t carry)
{
    std::uint64_t picked = 0;
    for (std::size_t i = 0; i < valid; ++i) {
        const char c = d[at + i];
        bool hit = false;
        switch (probe.kind) {
        case Probe::Kind::None:
            break;
        case Probe::Kind::Byte:
            hit = c == probe.a;
            break;
        case Probe::Kind::Pair:
            hit = c == probe.a && at + i + 1 < size && d[at + i + 1] == probe.b;
            break;
        case Probe::Kind::FieldStart:
            hit = (c == probe.a || c == probe.b) && ((low >> i) & 1) == 0 &&
                  (i == 0 ? carry != 0 : ((low >> (i - 1)) & 1) != 0);
            break;
        }
        if (hit)
            picked |= std::uint64_t{1} << i;
    }
    return picked;
}

// Fills the block masks and counts; false at bytes the full parser must take.
// Fields are the runs between the low bytes; each low byte is checked to be a
// plain separator, which few enough of them are to take one by one.
bool ScanPortable(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
                  const Probe& probe, std::uint64_t* picked, BlockScan& scan)
{
    std::uint64_t carry = 1; // what stands before the chunk ends a field
    const std::size_t blocks = (size + 63) / 64;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        std::uint64_t low;
        if (valid == 64) {
            low = LowBytes(d + at);
        } else {
            char tail[64];
            std::memset(tail, 'x', sizeof tail);
            std::memcpy(tail, d + at, valid);
            low = LowBytes(tail);
        }
        masks[k] = low;
        if (probe.kind != Probe::Kind::None)
            picked[k] = PickPortable(d, size, at, valid, probe, low, carry);
        carry = low >> 63;
        // A field under way at the block's start began before it.
        before[k] = scan.ended + (scan.previous + 1 < at ? 1 : 0);
        for (std::uint64_t bits = low; bits != 0; bits &= bits - 1) {
            const std::size_t p = at + static_cast<std::size_t>(__builtin_ctzll(bits));
            const unsigned char b = static_cast<unsigned char>(d[p]);
            if (b == '\r') {
                // A CR before a field byte joins it to the field; one last
                // of all may yet have its LF to come: both the full parser's.
                if (p + 1 == size || static_cast<unsigned char>(d[p + 1]) > 0x20)
                    return false;
            } else if (b != ' ' && (b < 0x09 || b > 0x0C)) {
                return false; // zero and other control bytes
            }
            if (p != scan.previous + 1)
                ++scan.ended;
            scan.previous = p;
        }
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// What a vector scan leaves for the next chunk: the fields ended and the
// last low byte.
void NoteEnd(const std::uint64_t* masks, std::size_t blocks, std::uint64_t ended, BlockScan& scan)
{
    scan.ended = ended;
    for (std::size_t k = blocks; k-- > 0;)
        if (masks[k] != 0) {
            scan.previous = 64 * k + 63 - static_cast<std::size_t>(__builtin_clzll(masks[k]));
            break;
        }
}

// Runs scan.template operator()<kind>() for the probe's kind, so that each
// kind gets a scan of its own.
template <class Scan> bool ForKind(Probe::Kind kind, Scan&& scan)
{
    switch (kind) {
    case Probe::Kind::Byte:
        return scan.template operator()<Probe::Kind::Byte>();
    case Probe::Kind::Pair:
        return scan.template operator()<Probe::Kind::Pair>();
    case Probe::Kind::FieldStart:
        return scan.template operator()<Probe::Kind::FieldStart>();
    case Probe::Kind::None:
        break;
    }
    return scan.template operator()<Probe::Kind::None>();
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define GLOSSIK_HAVE_AVX2_SCAN 1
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

// Where block k's picks go; nowhere without a probe, whose vector is empty.
template <Probe::Kind kKind> inline std::uint64_t* Picked(std::uint64_t* picked, std::size_t k)
{
    return kKind == Probe::Kind::None ? nullptr : picked + k;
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

// The same with 64 bytes at a time and no byte taken one by one: a separator
// check for all of them at once, and the fields that end counted by bits.
// The counts stay in registers, the bad bytes are gathered and tested once,
// and only the last block is copied to look past its end.
template <Probe::Kind kKind>
__attribute__((target("avx2,popcnt"))) bool
ScanAvx2(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
         const Probe& probe, std::uint64_t* picked, BlockScan& scan)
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
    for (std::size_t k = 0; k < inPlace; ++k) {
        const std::uint64_t low = Avx2Block<kKind>(d + 64 * k, bad, a, b, wanted);
        Avx2Count<kKind>(low, wanted, masks[k], before[k], Picked<kKind>(picked, k), ended, carry);
    }
    for (std::size_t k = inPlace; k < blocks; ++k) {
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        alignas(32) char tail[96];
        std::memset(tail, 'x', sizeof tail);
        std::memcpy(tail, d + at, valid);
        const std::uint64_t low = Avx2Block<kKind>(tail, bad, a, b, wanted);
        // The stand-ins past the end are picked out by no probe, nor are
        // they a pair's second byte.
        const std::uint64_t inText =
            valid < 64 ? (std::uint64_t{1} << valid) - 1 : ~std::uint64_t{0};
        wanted &= kKind == Probe::Kind::Pair ? inText >> 1 : inText;
        Avx2Count<kKind>(low, wanted, masks[k], before[k], Picked<kKind>(picked, k), ended, carry);
    }
    if (!_mm256_testz_si256(bad, bad))
        return false;
    NoteEnd(masks, blocks, ended, scan);
    return true;
}

bool ScanAvx2(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
              const Probe& probe, std::uint64_t* picked, BlockScan& scan)
{
    return ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        return ScanAvx2<kKind>(d, size, masks, before, probe, picked, scan);
    });
}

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

template <Probe::Kind kKind>
__attribute__((target("avx512f,avx512bw,popcnt"))) bool
ScanAvx512(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
           const Probe& probe, std::uint64_t* picked, std::uint64_t* pickedBlocks, BlockScan& scan)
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
    for (std::size_t k = 0; k < inPlace; ++k) {
        const char* p = d + 64 * k;
        Avx512Block<kKind>(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1), all, checks, a, b,
                           masks[k], Picked<kKind>(picked, k));
    }
    for (std::size_t k = inPlace; k < blocks; ++k) {
        // The last bytes, without reading past them.
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        const __mmask64 in = valid == 64 ? all : _cvtu64_mask64((std::uint64_t{1} << valid) - 1);
        Avx512Block<kKind>(_mm512_maskz_loadu_epi8(in, d + at),
                           _mm512_maskz_loadu_epi8(_kshiftri_mask64(in, 1), d + at + 1), in, checks,
                           a, b, masks[k], Picked<kKind>(picked, k));
    }
    if (_mm512_cmpgt_epu8_mask(checks.controls, _mm512_set1_epi8(0x04)) != 0 ||
        _mm512_test_epi8_mask(checks.crs, checks.crs) != 0)
        return false;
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

bool ScanAvx512(const char* d, std::size_t size, std::uint64_t* masks, std::uint64_t* before,
                const Probe& probe, std::uint64_t* picked, std::uint64_t* pickedBlocks,
                BlockScan& scan)
{
    return ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        return ScanAvx512<kKind>(d, size, masks, before, probe, picked, pickedBlocks, scan);
    });
}
#endif

IndexScan& ScanLimit()
{
    static IndexScan limit = IndexScan::Widest;
    return limit;
}

bool PortableOnly()
{
    return ScanLimit() == IndexScan::Portable;
}

} // namespace

void UseIndexScan(IndexScan widest)
{
    ScanLimit() = widest;
}

std::vector<IndexScan> IndexScansHere()
{
    std::vector<IndexScan> scans;
#if defined(GLOSSIK_HAVE_AVX2_SCAN)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
            scans.push_back(IndexScan::Widest);
        scans.push_back(IndexScan::Avx2);
    }
#endif
    scans.push_back(IndexScan::Portable);
    return scans;
}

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
    if (!any && !PortableOnly()) {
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

void ChunkIndex::Release()
{
    *this = ChunkIndex();
}

bool ChunkIndex::Build(const char* d, std::size_t size, bool atEnd, Probe probe)
{
    d_ = d;
    size_ = size;
    const std::size_t blocks = (size + 63) / 64;
    FitVector(masks_, blocks);
    FitVector(before_, blocks + 1);
    probe_ = {};
    if (probe.kind != Probe::Kind::None) {
        FitVector(picked_, blocks);
        FitVector(pickedBlocks_, (blocks + 63) / 64);
        std::fill(pickedBlocks_.begin(), pickedBlocks_.end(), 0);
    }
    BlockScan scan;
    bool plain;
    bool pickedBlocksNoted = false;
#if defined(GLOSSIK_HAVE_AVX2_SCAN)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    static const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (avx512 && ScanLimit() == IndexScan::Widest) {
        plain = ScanAvx512(d, size, masks_.data(), before_.data(), probe, picked_.data(),
                           pickedBlocks_.data(), scan);
        pickedBlocksNoted = true;
    } else if (avx2 && ScanLimit() != IndexScan::Portable)
        plain = ScanAvx2(d, size, masks_.data(), before_.data(), probe, picked_.data(), scan);
    else
#endif
        plain = ScanPortable(d, size, masks_.data(), before_.data(), probe, picked_.data(), scan);
    if (!plain)
        return false;
    if (probe.kind != Probe::Kind::None && !pickedBlocksNoted)
        for (std::size_t k = 0; k < blocks; ++k)
            pickedBlocks_[k / 64] |= std::uint64_t{picked_[k] != 0} << (k % 64);
    probe_ = probe;
    const std::uint64_t ended = scan.ended;
    const std::size_t previous = scan.previous;
    const std::uint64_t starts = ended + (previous + 1 < size ? 1 : 0);
    before_[blocks] = starts;
    if (atEnd) {
        used_ = size;
        fields_ = starts;
        return true;
    }
    if (previous == SIZE_MAX)
        return false; // one field so far, which may go on
    const std::size_t lastSpecial = previous;
    const std::uint64_t complete = ended;
    if (complete % 2 == 0) {
        used_ = lastSpecial + 1;
        fields_ = complete;
    } else {
        // The last whole field waits for a second field beyond the bytes.
        const std::size_t end = PreviousFieldEnd(lastSpecial + 1);
        used_ = FieldBegin(end - 1);
        fields_ = complete - 1;
    }
    return true;
}

std::size_t ChunkIndex::NextPicked(std::size_t from) const
{
    const std::size_t blocks = (size_ + 63) / 64;
    std::size_t k = from / 64;
    if (k >= blocks)
        return SIZE_MAX;
    const std::uint64_t m = picked_[k] & ~BitsBelow(static_cast<unsigned>(from % 64));
    if (m != 0)
        return 64 * k + static_cast<std::size_t>(__builtin_ctzll(m));
    // The next block with a pick, from the summary of blocks.
    for (std::size_t next = k + 1; next < blocks; next = (next | 63) + 1) {
        // One summary word covers 64 blocks, so the loop passes 4096 bytes without a pick in one
        // step; only the first word needs its lower bits cleared.
        const std::uint64_t any =
            pickedBlocks_[next / 64] & ~BitsBelow(static_cast<unsigned>(next % 64));
        if (any != 0) {
            k = 64 * (next / 64) + static_cast<std::size_t>(__builtin_ctzll(any));
            return 64 * k + static_cast<std::size_t>(__builtin_ctzll(picked_[k]));
        }
    }
    return SIZE_MAX;
}

std::uint64_t ChunkIndex::StartsUpTo(std::size_t p) const
{
    const std::size_t k = p / 64;
    const std::uint64_t s = masks_[k];
    // The top bit of the block before tells whether a field can start at bit 0. The first block
    // takes 1, as a chunk begins at an entry.
    const std::uint64_t carry = k ? masks_[k - 1] >> 63 : 1;
    // A field starts at a field byte whose predecessor is a separator. For "ab", tab, "c", s is
    // 0100 and the shifted mask 1001, so starts are at 0 and 3.
    const std::uint64_t starts = ~s & ((s << 1) | carry);
    return before_[k] + static_cast<std::uint64_t>(
                            __builtin_popcountll(starts & BitsUpTo(static_cast<unsigned>(p % 64))));
}

std::size_t ChunkIndex::FieldBegin(std::size_t p) const
{
    std::size_t k = p / 64;
    std::uint64_t m = masks_[k] & BitsBelow(static_cast<unsigned>(p % 64));
    for (;;) {
        // The highest separator bit below p is the nearest one; the field begins one past it, or
        // at 0 when there is none.
        if (m != 0)
            return 64 * k + 64 - static_cast<std::size_t>(__builtin_clzll(m));
        if (k == 0)
            return 0;
        m = masks_[--k];
    }
}

std::size_t ChunkIndex::FieldEnd(std::size_t p) const
{
    std::size_t k = p / 64;
    std::uint64_t m = masks_[k] & ~BitsUpTo(static_cast<unsigned>(p % 64));
    for (;;) {
        if (m != 0)
            return std::min(size_, 64 * k + static_cast<std::size_t>(__builtin_ctzll(m)));
        if (++k == masks_.size())
            return size_;
        m = masks_[k];
    }
}

std::size_t ChunkIndex::NextField(std::size_t from) const
{
    if (from >= size_)
        return size_;
    std::size_t k = from / 64;
    std::uint64_t m = ~masks_[k] & ~BitsBelow(static_cast<unsigned>(from % 64));
    for (;;) {
        // The minimum keeps a bit beyond size_ in the last block from passing for a field.
        if (m != 0)
            return std::min(size_, 64 * k + static_cast<std::size_t>(__builtin_ctzll(m)));
        if (++k == masks_.size())
            return size_;
        m = ~masks_[k];
    }
}

// Returns one past the last field byte below before, or 0 when there is none, so end - 1 lies
// inside that field.
std::size_t ChunkIndex::PreviousFieldEnd(std::size_t before) const
{
    if (before == 0)
        return 0;
    std::size_t k = (before - 1) / 64;
    std::uint64_t m = ~masks_[k] & BitsUpTo(static_cast<unsigned>((before - 1) % 64));
    for (;;) {
        if (m != 0)
            return 64 * k + 64 - static_cast<std::size_t>(__builtin_clzll(m));
        if (k == 0)
            return 0;
        m = ~masks_[--k];
    }
}

bool ChunkIndex::EntryAt(std::size_t p, std::uint64_t& ordinal, Span& left, Span& right) const
{
    // The range test comes first, as Special reads masks_ without a bounds check.
    if (p >= used_ || Special(p))
        return false;
    // p lies in a field, so at least one start is counted and the subtraction cannot wrap. Field
    // 5, for instance, is the right field of entry 2.
    const std::uint64_t field = StartsUpTo(p) - 1;
    const Span here{FieldBegin(p), FieldEnd(p)};
    ordinal = field / 2;
    if (field % 2 == 0) {
        left = here;
        const std::size_t next = NextField(here.end);
        // A lone first field at the end has an empty second field at the end,
        // where the parser puts it too.
        right = next < used_ ? Span{next, FieldEnd(next)} : Span{used_, used_};
    } else {
        right = here;
        const std::size_t end = PreviousFieldEnd(here.begin);
        left = {FieldBegin(end - 1), end};
    }
    return true;
}

} // namespace glossik::detail
