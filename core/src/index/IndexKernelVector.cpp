/*
 * Runs the block scan with AVX2 or AVX-512 instructions. ScanAvx2 and ScanAvx512 only forward to
 * the Scan of their namespace, where ForKind turns the probe's kind into a template argument, so
 * that the kind is chosen once for a chunk. The running field count stays in a local and reaches
 * the caller's BlockScan through NoteEnd, so a scan that answers false leaves BlockScan as it was.
 */
#include "index/ChangeScan.h"
#include "index/IndexKernels.h"
#include "simd/FieldCounts.h"
#include "simd/Vectors.h"
#include "text/ByteClasses.h"

#include <bit>

// The vector scan is written once (IndexKernel.inc) and compiled for each
// instruction set in its namespace; each set's Scan below runs it.
#define GLOSSIK_KERNEL "index/IndexKernel.inc"
#include "simd/ForEachSet.inc"

#if defined(GLOSSIK_X86_KERNELS)

namespace glossik::detail {

GLOSSIK_TARGET_BEGIN("avx2,popcnt")
namespace avx2 {
namespace {

bool Scan(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
          BlockScan& scan)
{
    return ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        std::uint64_t ended = scan.ended;
        if (!ReadBlocks<kKind, true>(d, size, probe, out, ended))
            return false;
        // Rounded up, as a part block at the end has its mask too: 130 bytes make 3 blocks.
        const std::size_t blocks = (size + 63) / 64;
        // The last low byte is found from the masks: with the highest set bit at 5 in block 2,
        // previous becomes 64 * 2 + 5 = 133. Without a low byte in the chunk, previous keeps its
        // old value.
        NoteEnd(out.masks, blocks, ended, scan);
        if constexpr (kKind != Probe::Kind::None)
            NotePickedBlocks(out.picked, blocks, out.pickedBlocks);
        return true;
    });
}
} // namespace
} // namespace avx2
GLOSSIK_TARGET_END

GLOSSIK_TARGET_BEGIN("avx512f,avx512bw,popcnt")
namespace avx512 {
namespace {

// The blocks read first, then counted eight at a time (FieldCounts.h).
bool Scan(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
          BlockScan& scan)
{
    return ForKind(probe.kind, [&]<Probe::Kind kKind>() {
        std::uint64_t ended = scan.ended;
        if (!ReadBlocks<kKind, false>(d, size, probe, out, ended))
            return false;
        const std::size_t blocks = (size + 63) / 64;
        constexpr bool kPicks = kKind != Probe::Kind::None;
        const std::size_t counted = CountFields<kKind == Probe::Kind::FieldStart, kPicks>(
            out.masks, out.before, out.picked, out.pickedBlocks, blocks, ended);
        CountFrom<kKind>(out, counted, blocks, ended);
        // CountFields was given pickedBlocks as well, so only the blocks from counted on are noted
        // here.
        if constexpr (kPicks)
            NotePickedBlocks(out.picked, blocks, out.pickedBlocks, counted);
        NoteEnd(out.masks, blocks, ended, scan);
        return true;
    });
}
} // namespace
} // namespace avx512
GLOSSIK_TARGET_END

bool ScanAvx2(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
              BlockScan& scan)
{
    return avx2::Scan(d, size, probe, out, scan);
}

bool ScanAvx512(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
                BlockScan& scan)
{
    return avx512::Scan(d, size, probe, out, scan);
}

} // namespace glossik::detail

#endif
