#pragma once
// UTF-16 in, UTF-8 out, a piece at a time: how a UTF-16 term file becomes
// text the search reads as any UTF-8 file.

#include "encoding/TextConverter.h"

#include <cstddef>
#include <string>

namespace glossik::detail {

// A lone surrogate or a lone last byte becomes U+FFFD. Zero, CR, separators
// and Ctrl-Z come out as the one byte they are in UTF-8, so every field rule
// reads them as before.
class Utf16ToUtf8 final : public TextConverter {
public:
    explicit Utf16ToUtf8(bool bigEndian) : big_(bigEndian) {}
    void Feed(const char* data, std::size_t size, std::string& out) override;
    void Finish(std::string& out) override;

private:
    void Unit(unsigned u, std::string& out);
    bool big_;
    int oddByte_ = -1;  // the first byte of a unit split between pieces
    unsigned high_ = 0; // a high surrogate waiting for its partner
};

constexpr std::size_t kUtf16MarkLength = 2;

} // namespace glossik::detail
