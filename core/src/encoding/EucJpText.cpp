/*
 * Checks EUC-JP text and turns it into UTF-8. Both Feed methods copy or skip runs of ASCII quickly
 * and pass the other bytes to an EucJpCodes, which looks codes up through EucJpCharacter and hands
 * each result to a put callback. The code held there lets input be split anywhere between calls.
 */
#include "encoding/EucJpText.h"

#include "glossik/Utf8Encode.h"

#include <cstdint>
#include <cstring>

namespace glossik::detail {
namespace {
#include "encoding/EucJpTable.inc"
} // namespace

char32_t EucJpCharacter(unsigned char first, unsigned char second, bool threeBytes)
{
    if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE)
        return 0;
    // Rows of 94 cells: 0xA4 0xA2 gives 3 * 94 + 1 = 283.
    const std::size_t at = static_cast<std::size_t>(first - 0xA1) * 94 + (second - 0xA1);
    return threeBytes ? kJis0212[at] : kJis0208[at];
}

namespace {

// Where the run of ASCII from i ends, eight bytes at a time: ASCII is most
// of any text.
std::size_t AsciiEnd(const unsigned char* p, std::size_t i, std::size_t size)
{
    std::uint64_t word;
    // The mask tests the top bit of all eight bytes, so byte order does not matter.
    while (size - i >= 8 && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080u) == 0))
        i += 8;
    while (i < size && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

void EucJpCheck::Feed(const char* data, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    const auto put = [this](char32_t c, bool valid) {
        valid_ = valid_ && valid;
        multibyte_ = multibyte_ || c >= 0x80;
        kana_ = kana_ || (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF01 && c <= 0xFF5E);
    };
    while (i < size && valid_) {
        // Inside a code even an ASCII byte must reach Take, which reports the broken code before
        // taking the byte afresh.
        if (!codes_.InsideCode() && (i = AsciiEnd(p, i, size)) == size)
            break;
        codes_.Take(p[i++], put);
    }
}

void EucJpToUtf8::Feed(const char* data, std::size_t size, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto put = [&out](char32_t c, bool) { AppendUtf8(c, out); };
    // Room for two-byte codes that become three bytes of UTF-8.
    out.reserve(out.size() + size + size / 2);
    for (std::size_t i = 0; i < size;) {
        if (!codes_.InsideCode()) {
            const std::size_t end = AsciiEnd(p, i, size);
            out.append(data + i, end - i); // as it is
            if ((i = end) == size)
                break;
        }
        codes_.Take(p[i++], put);
    }
}

void EucJpToUtf8::Finish(std::string& out)
{
    // A code cut off by the end becomes one U+FFFD.
    codes_.End([&out](char32_t c, bool) { AppendUtf8(c, out); });
}

} // namespace glossik::detail
