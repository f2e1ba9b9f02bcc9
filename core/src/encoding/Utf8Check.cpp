#include "encoding/Utf8Check.h"

#include "encoding/Utf8Blocks.h"
#include "index/CpuFeatures.h"
#include "simd/Vectors.h"

#include <cstdint>
#include <cstring>

namespace glossik::detail {

bool AllAscii(const char* bytes, std::size_t size)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixty-four bytes a step, their high bits gathered and tested once.
    for (; i + 64 <= size; i += 64) {
        const sse2::V all =
            sse2::Or(sse2::Or(sse2::Load(bytes + i), sse2::Load(bytes + i + 16)),
                     sse2::Or(sse2::Load(bytes + i + 32), sse2::Load(bytes + i + 48)));
        if (sse2::Bits(all) != 0)
            return false;
    }
#endif
    unsigned char high = 0;
    for (; i < size; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return high < 0x80;
}

void Utf8Check::Feed(const char* data, std::size_t size)
{
    if (!valid_)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(GLOSSIK_X86_KERNELS)
    // The character the last piece left open the portable way, then whole
    // blocks, then from the start of the character the last block left open.
    // A wrong byte anywhere makes the check wrong, as the portable way would
    // (which counts every wrong byte as one past ASCII).
    const Kernel kernel = size >= 64 + 3 ? Utf8Kernel() : Kernel::Portable;
    if (kernel != Kernel::Portable) {
        std::size_t i = static_cast<std::size_t>(need_);
        if (i > 0) {
            FeedPortable(p, i);
            if (!valid_)
                return;
        }
        bool failed = false;
        bool high = false;
        i += kernel == Kernel::Avx512 ? avx512::CheckBlocks(p + i, size - i, failed, high)
                                      : avx2::CheckBlocks(p + i, size - i, failed, high);
        if (failed) {
            valid_ = false;
            multibyte_ = true;
            return;
        }
        multibyte_ = multibyte_ || high;
        FeedPortable(p + i, size - i);
        return;
    }
#endif
    FeedPortable(p, size);
}

void Utf8Check::FeedPortable(const unsigned char* p, std::size_t size)
{
    std::size_t i = 0;
    // Whole characters first, without the state machine: eight ASCII bytes
    // a step, and the two- and three-byte forms (kana, kanji) checked at
    // once. What is left over, or odd, goes the careful way below.
    if (need_ == 0) {
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
            const unsigned char b = p[i];
            if (b < 0x80) {
                ++i;
                continue;
            }
            const unsigned char c1 = p[i + 1];
            if (b >= 0xE1 && b <= 0xEF && b != 0xED) {
                if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                    break;
                multibyte_ = true;
                i += 3;
            } else if (b >= 0xC2 && b <= 0xDF) {
                if ((c1 & 0xC0) != 0x80)
                    break;
                multibyte_ = true;
                i += 2;
            } else {
                break; // E0, ED, four bytes, or wrong: the careful way
            }
        }
    }
    while (valid_ && i < size) {
        if (need_ == 0) {
#if defined(__SSE2__)
            // Glossaries are mostly ASCII: sixteen such bytes at a time.
            while (i + 16 <= size && sse2::Bits(sse2::Load(p + i)) == 0)
                i += 16;
#endif
            while (i < size && p[i] < 0x80)
                ++i;
            if (i == size)
                return;
            const unsigned char b = p[i++];
            multibyte_ = true;
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                if (b == 0xE0)
                    low_ = 0xA0; // overlong below
                else if (b == 0xED)
                    high_ = 0x9F; // surrogates above
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0)
                    low_ = 0x90;
                else if (b == 0xF4)
                    high_ = 0x8F;
            } else {
                valid_ = false;
            }
            continue;
        }
        const unsigned char b = p[i++];
        if (b < low_ || b > high_) {
            valid_ = false;
            return;
        }
        low_ = 0x80;
        high_ = 0xBF;
        --need_;
    }
}

} // namespace glossik::detail
