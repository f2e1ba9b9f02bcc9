#pragma once
// What each byte of a term file is to the field rules, in one place: the
// separators (tab, LF, VT, FF, blank), CR, the zero byte, and everything
// else a field byte. Every byte at or below 0x20 is "low": the vector scans
// find those first and look at them one by one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/Vectors.h"

namespace glossik::detail {

enum class ByteKind : std::uint8_t { Field, Separator, CarriageReturn, Zero };

inline constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> table{};
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x20})
        table[c] = ByteKind::Separator;
    table[0x0D] = ByteKind::CarriageReturn;
    table[0x00] = ByteKind::Zero;
    return table;
}();

inline ByteKind KindOf(char c)
{
    return kByteKinds[static_cast<unsigned char>(c)];
}

// Bit i set where byte i of the 64 at p is 0x20 or below: separators, CR
// and the other control bytes.
inline std::uint64_t LowBytes(const char* p)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k)
        mask |= sse2::Bits(sse2::LessEq(sse2::Load(p + 16 * k), sse2::Set1(0x20))) << (16 * k);
#else
    for (int i = 0; i < 64; ++i)
        if (static_cast<unsigned char>(p[i]) <= 0x20)
            mask |= std::uint64_t{1} << i;
#endif
    return mask;
}

// The last bytes of a run, fewer than a whole block, copied where a scan of
// whole blocks may read them and what follows: the rest is a field byte,
// which neither ends a field nor is picked out by a search (whose bytes are
// looked for only where they lie in the text).
struct PaddedBlock {
    alignas(64) char bytes[128];
    PaddedBlock(const char* p, std::size_t valid)
    {
        std::memset(bytes, 'x', sizeof bytes);
        std::memcpy(bytes, p, valid);
    }
};

} // namespace glossik::detail
