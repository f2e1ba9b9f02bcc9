#include "ChunkIndex.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glossik::detail {
namespace {

struct BlockMasks {
    std::uint64_t low = 0;   // 0x20 and below: separators, CR and other control bytes
    std::uint64_t plain = 0; // the separators 0x09-0x0D and 0x20
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
};

BlockMasks Classify(const char* p)
{
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v);
        // 0x09-0x0D: v - 9 wraps bytes below 9 round to large values.
        const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(9));
        const __m128i tabToCr = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
        const __m128i plain = _mm_or_si128(tabToCr, _mm_cmpeq_epi8(v, limit));
        const auto bits = [](__m128i x) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(x)));
        };
        m.low |= bits(low) << (16 * k);
        m.plain |= bits(plain) << (16 * k);
        m.cr |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << (16 * k);
        m.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (b <= 0x20)
            m.low |= bit;
        if ((b >= 0x09 && b <= 0x0D) || b == 0x20)
            m.plain |= bit;
        if (b == '\r')
            m.cr |= bit;
        if (b == '\n')
            m.lf |= bit;
    }
#endif
    return m;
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

bool ChunkIndex::Build(const char* d, std::size_t size, bool atEnd)
{
    d_ = d;
    size_ = size;
    const std::size_t blocks = (size + 63) / 64;
    masks_.resize(blocks);
    before_.resize(blocks + 1);
    std::uint64_t starts = 0;
    std::uint64_t carry = 1; // the chunk starts at an entry
    std::size_t lastSpecial = SIZE_MAX;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        BlockMasks m;
        if (valid == 64) {
            m = Classify(d + at);
        } else {
            char tail[64];
            std::memset(tail, 'x', sizeof tail);
            std::memcpy(tail, d + at, valid);
            m = Classify(tail);
        }
        // A CR must stand before LF: the last one of a block looks ahead.
        std::uint64_t lfNext = m.lf >> 1;
        if (valid == 64 && at + 64 < size && d[at + 64] == '\n')
            lfNext |= std::uint64_t{1} << 63;
        if ((m.low & ~m.plain) != 0 || (m.cr & ~lfNext) != 0)
            return false;
        masks_[k] = m.low;
        before_[k] = starts;
        const std::uint64_t validBits = valid == 64 ? ~std::uint64_t{0} : BitsBelow(valid);
        starts += static_cast<std::uint64_t>(
            __builtin_popcountll(~m.low & ((m.low << 1) | carry) & validBits));
        carry = m.low >> 63;
        if (m.low != 0)
            lastSpecial = at + 63 - static_cast<std::size_t>(__builtin_clzll(m.low));
    }
    before_[blocks] = starts;
    if (atEnd) {
        used_ = size;
        fields_ = starts;
        return true;
    }
    if (lastSpecial == SIZE_MAX)
        return false;
    const std::uint64_t complete = starts - (lastSpecial + 1 < size ? 1 : 0);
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

std::uint64_t ChunkIndex::StartsUpTo(std::size_t p) const
{
    const std::size_t k = p / 64;
    const std::uint64_t s = masks_[k];
    const std::uint64_t carry = k ? masks_[k - 1] >> 63 : 1;
    const std::uint64_t starts = ~s & ((s << 1) | carry);
    return before_[k] + static_cast<std::uint64_t>(
                            __builtin_popcountll(starts & BitsUpTo(static_cast<unsigned>(p % 64))));
}

std::size_t ChunkIndex::FieldBegin(std::size_t p) const
{
    std::size_t k = p / 64;
    std::uint64_t m = masks_[k] & BitsBelow(static_cast<unsigned>(p % 64));
    for (;;) {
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
        if (m != 0)
            return std::min(size_, 64 * k + static_cast<std::size_t>(__builtin_ctzll(m)));
        if (++k == masks_.size())
            return size_;
        m = ~masks_[k];
    }
}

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
    if (p >= used_ || Special(p))
        return false;
    const std::uint64_t field = StartsUpTo(p) - 1;
    const Span here{FieldBegin(p), FieldEnd(p)};
    ordinal = field / 2;
    if (field % 2 == 0) {
        left = here;
        const std::size_t next = NextField(here.end);
        right = next < used_ ? Span{next, FieldEnd(next)} : Span{here.end, here.end};
    } else {
        right = here;
        const std::size_t end = PreviousFieldEnd(here.begin);
        left = {FieldBegin(end - 1), end};
    }
    return true;
}

} // namespace glossik::detail
