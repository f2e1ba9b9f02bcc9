#include "index/IndexKernels.h"
#include "text/ByteClasses.h"

#include <algorithm>

namespace glossik::detail {
namespace {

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
} // namespace

bool ScanPortable(const char* d, std::size_t size, const Probe& probe, const IndexArrays& out,
                  BlockScan& scan)
{
    std::uint64_t* const masks = out.masks;
    std::uint64_t* const before = out.before;
    std::uint64_t* const picked = out.picked;
    std::uint64_t carry = 1; // what stands before the chunk ends a field
    const std::size_t blocks = (size + 63) / 64;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t at = 64 * k;
        const std::size_t valid = std::min<std::size_t>(64, size - at);
        const std::uint64_t low =
            valid == 64 ? LowBytes(d + at) : LowBytes(PaddedBlock(d + at, valid).bytes);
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
    if (probe.kind != Probe::Kind::None)
        NotePickedBlocks(picked, blocks, out.pickedBlocks);
    return true;
}

} // namespace glossik::detail
