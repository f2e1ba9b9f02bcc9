/*
 * Bytes are paired into 16-bit units and units into characters; a byte or high surrogate left over
 * at the end of a piece waits in the object, so pieces must come in order, with Finish last.
 */
#include "encoding/Utf16ToUtf8.h"

#include "glossik/Utf8Encode.h"

namespace glossik::detail {

void Utf16ToUtf8::Unit(unsigned u, std::string& out)
{
    auto put = [&](char32_t c) { AppendUtf8(c, out); };
    if (high_ != 0) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
            // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            put(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
            high_ = 0;
            return;
        }
        // Only the waiting surrogate is replaced; u is still judged below, and may itself be a new
        // high surrogate.
        put(0xFFFD);
        high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        high_ = u;
    else if (u >= 0xDC00 && u <= 0xDFFF)
        put(0xFFFD);
    else
        put(u);
}

void Utf16ToUtf8::Feed(const char* data, std::size_t size, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    auto unit = [&](unsigned a, unsigned b) { Unit(big_ ? (a << 8 | b) : (b << 8 | a), out); };
    // An empty piece leaves the waiting byte in place; -1 marks none, since 0 is a real byte.
    if (oddByte_ >= 0 && size > 0) {
        unit(static_cast<unsigned>(oddByte_), p[0]);
        oddByte_ = -1;
        i = 1;
    }
    for (; i + 1 < size; i += 2)
        unit(p[i], p[i + 1]);
    if (i < size)
        oddByte_ = p[i];
}

void Utf16ToUtf8::Finish(std::string& out)
{
    // Both may be pending, which gives two U+FFFD.
    if (high_ != 0) {
        high_ = 0;
        out += "\xEF\xBF\xBD";
    }
    if (oddByte_ >= 0) {
        oddByte_ = -1;
        out += "\xEF\xBF\xBD";
    }
}

} // namespace glossik::detail
