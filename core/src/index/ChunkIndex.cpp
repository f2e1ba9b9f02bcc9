/*
 * Indexes a buffer of two-field entries without cutting it up: a kernel chosen for the processor
 * marks the special bytes, one bit each and 64 to a mask, and counts the field starts before each
 * block. A field is a run of bytes that are not special, and fields pair up by parity, so the
 * buffer has to begin at an entry's start. Build must succeed before the lookups are used, as they
 * work from its masks and counts and not from the text. EntryAt joins the lookups to turn a
 * position into an entry's number and two spans.
 */
#include "index/ChunkIndex.h"

#include "index/CpuFeatures.h"
#include "index/IndexKernels.h"
#include "source/Buffers.h"

#include <algorithm>

namespace glossik::detail {
namespace {

std::uint64_t BitsUpTo(unsigned b) // bits 0..b
{
    return b == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << b) - 1;
}

// b must stay below 64, as a shift by 64 is undefined; callers pass a remainder by 64, and 0 gives
// an empty mask.
std::uint64_t BitsBelow(unsigned b) // bits 0..b-1
{
    return (std::uint64_t{1} << b) - 1;
}

} // namespace

void ChunkIndex::Release()
{
    *this = ChunkIndex();
}

bool ChunkIndex::Build(const char* d, std::size_t size, bool atEnd, Probe probe,
                       const ChangePatterns* changes)
{
    changesRuledOut_ = false;
    bool changesSeen = true;
    d_ = d;
    size_ = size;
    const std::size_t blocks = (size + 63) / 64;
    FitVector(masks_, blocks);
    FitVector(before_, blocks + 1);
    // Cleared before the scan, so that a scan that gives up leaves no probe set.
    probe_ = {};
    if (probe.kind != Probe::Kind::None) {
        FitVector(picked_, blocks);
        FitVector(pickedBlocks_, (blocks + 63) / 64);
        // A stale bit here would send NextPicked to a block without a pick, where counting the
        // trailing zeros of 0 is undefined.
        std::fill(pickedBlocks_.begin(), pickedBlocks_.end(), 0);
    }
    // With no patterns handed on, changesRuledOut_ stays false: their absence is never claimed
    // unless it was looked for.
    if (changes && (!changes->Active() || changes->count > kKernelPatterns))
        changes = nullptr;
    const IndexArrays out{masks_.data(),        before_.data(), picked_.data(),
                          pickedBlocks_.data(), changes,        &changesSeen};
    BlockScan scan;
    bool plain;
    switch (IndexKernel()) {
#if defined(GLOSSIK_X86_KERNELS)
    case Kernel::Avx512:
        plain = ScanAvx512(d, size, probe, out, scan);
        break;
    case Kernel::Avx2:
        plain = ScanAvx2(d, size, probe, out, scan);
        break;
#endif
    default:
        plain = ScanPortable(d, size, probe, out, scan);
        break;
    }
    if (!plain)
        return false;
    probe_ = probe;
    changesRuledOut_ = changes && !changesSeen;
    const std::uint64_t ended = scan.ended;
    const std::size_t previous = scan.previous;
    // A field still open at the buffer's end counts as a start too. With no special byte, previous
    // is SIZE_MAX and the sum wraps to 0, so any buffer that is not empty has one.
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
        // With | as a special byte, "a|b|c|d" has three ended fields and its last special at 5:
        // end is 5, used_ becomes 4 and fields_ 2, leaving "c|d" for a later buffer.
        used_ = FieldBegin(end - 1);
        fields_ = complete - 1;
    }
    return true;
}

// The first pick at or after from, or SIZE_MAX. Needs a Build given a probe, since picked_ is not
// filled otherwise.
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
        // One summary word covers 64 blocks, so a stretch of 4096 bytes without picks costs one
        // test.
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
    // The buffer's first byte counts as following a special one. For "a|b", s is 010 and the
    // starts are 101: bytes 0 and 2.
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
        // One past the highest special below p: for a special at byte 5, clz is 58 and the result
        // 6.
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
        // Inverting turns clear bits past the buffer's end into set ones, hence the bound by
        // size_.
        if (m != 0)
            return std::min(size_, 64 * k + static_cast<std::size_t>(__builtin_ctzll(m)));
        if (++k == masks_.size())
            return size_;
        m = ~masks_[k];
    }
}

// One past the last byte below before that is not special, or 0 when there is none.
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
    // p lies in a field, so at least one start is counted and this cannot wrap. In "a|b|c|d", byte
    // 6 gives field 3: the right side of entry 1.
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
        // An odd field has one before it, so end is at least 1 and end - 1 is that field's last
        // byte.
        left = {FieldBegin(end - 1), end};
    }
    return true;
}

} // namespace glossik::detail
