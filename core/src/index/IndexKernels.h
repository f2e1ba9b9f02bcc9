#pragma once
// The kernels that build a chunk's index, one per instruction set, behind
// one interface: each fills a mask of low bytes for every 64-byte block,
// the fields ended before each block and what the probe picks out, or
// answers false where the full parser must take the bytes. ChunkIndex::Build
// picks the widest kernel CpuFeatures allows.

#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

namespace glossik::detail {

// The change patterns a vector kernel looks for at most: one or two are
// what a typed text asks for; past them the search looks itself.
constexpr std::size_t kKernelPatterns = 2;

struct BlockScan {
    std::uint64_t ended = 0;         // fields that ended before the byte looked at
    std::size_t previous = SIZE_MAX; // the last low byte seen; the chunk starts at an entry
};

// Where a kernel writes: a mask and a count for each block, and with a
// probe a pick mask for each block and a bit for each block with a pick.
struct IndexArrays {
    std::uint64_t* masks;
    std::uint64_t* before;
    std::uint64_t* picked;
    std::uint64_t* pickedBlocks; // zeroed by the caller
    // Change patterns to look for (at most kKernelPatterns), or null; a
    // vector kernel sets *changesSeen to whether it met any, the portable
    // one leaves it (true).
    const ChangePatterns* changes;
    bool* changesSeen;
};

// Indexes d[0, size), which starts at an entry.
bool ScanPortable(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
                  BlockScan& scan);
bool ScanAvx2(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
              BlockScan& scan);
bool ScanAvx512(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
                BlockScan& scan);

// Notes a bit for each block from `from` on whose picks are not empty.
inline void NotePickedBlocks(const std::uint64_t* picked, std::size_t blocks,
                             std::uint64_t* pickedBlocks, std::size_t from = 0)
{
    for (std::size_t k = from; k < blocks; ++k)
        pickedBlocks[k / 64] |= std::uint64_t{picked[k] != 0} << (k % 64);
}

// What a vector scan leaves for the next chunk: the fields ended and the
// last low byte.
inline void NoteEnd(const std::uint64_t* masks, std::size_t blocks, std::uint64_t ended,
                    BlockScan& scan)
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
template <class Scan> inline bool ForKind(Probe::Kind kind, Scan&& scan)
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
// Where block k's picks go; nowhere without a probe, whose vector is empty.
template <Probe::Kind kKind> inline std::uint64_t* Picked(std::uint64_t* picked, std::size_t k)
{
    return kKind == Probe::Kind::None ? nullptr : picked + k;
}

} // namespace glossik::detail
