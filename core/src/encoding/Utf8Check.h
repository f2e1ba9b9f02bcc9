#pragma once
// Whether bytes fed in order are valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and whether any character took more
// than one byte: how a term file without a mark is told from code page 932.

#include <cstddef>

namespace glossik::detail {

// Whether every byte is below 0x80: text that reads the same in UTF-8 and
// code page 932.
bool AllAscii(const char* bytes, std::size_t size);

class Utf8Check {
public:
    // Feeds size bytes; stops at the first byte that is wrong. A character
    // may be split between two calls. Whole 64-byte blocks go through the
    // vector check of Utf8Blocks.h where the processor has one; the portable
    // way takes the rest.
    void Feed(const char* data, std::size_t size);
    bool Valid() const { return valid_; }
    // Valid and not inside a character.
    bool ValidWhole() const { return valid_ && need_ == 0; }
    bool Multibyte() const { return multibyte_; }

private:
    void FeedPortable(const unsigned char* p, std::size_t size);

    bool valid_ = true;
    bool multibyte_ = false;
    int need_ = 0; // continuation bytes still to come
    unsigned char low_ = 0x80, high_ = 0xBF;
};

} // namespace glossik::detail
