#pragma once
// The pieces that let a term file be UTF-8 or UTF-16 as well as code page
// 932: a UTF-8 check that can be fed a piece at a time, and UTF-16 turned
// into UTF-8 as it is read.

#include "glossik/TermSearch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glossik::detail {

// Whether bytes fed in order are valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and whether any character took more
// than one byte. Every load of a file without a mark runs it over the whole
// file, so whole 64-byte blocks go through the AVX2 check of Utf8Blocks.h
// where the processor has it; the portable way takes the rest.
class Utf8Check {
public:
    // Feeds size bytes; stops at the first byte that is wrong. A character
    // may be split between two calls.
    void Feed(const char* data, std::size_t size);
    bool Valid() const { return valid_; }
    // Valid and not inside a character.
    bool ValidWhole() const { return valid_ && need_ == 0; }
    bool Multibyte() const { return multibyte_; }

private:
    void FeedPortable(const unsigned char* p, std::size_t size);
    void FeedAvx2(const unsigned char* p, std::size_t size);
    void FeedAvx512(const unsigned char* p, std::size_t size);

    bool valid_ = true;
    bool multibyte_ = false;
    int need_ = 0; // continuation bytes still to come
    unsigned char low_ = 0x80, high_ = 0xBF;
};

// Tests run the check's portable path too where the vector one would serve.
void UsePortableUtf8Check(bool portable);
// Tests run the narrower checks too where a wider one would serve: 64-byte
// vectors, 32-byte ones, or none (the portable check).
enum class Utf8Scan { Widest, Avx2, Portable };
void UseUtf8Check(Utf8Scan widest);
// The checks this machine can run, widest first.
std::vector<Utf8Scan> Utf8ChecksHere();

// UTF-16 in, UTF-8 out, a piece at a time; a lone surrogate or a lone last
// byte becomes U+FFFD. Zero, CR, separators and Ctrl-Z come out as the one
// byte they are in UTF-8, so every field rule reads them as before.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(bool bigEndian) : big_(bigEndian) {}
    void Feed(const char* data, std::size_t size, std::string& out);
    void Finish(std::string& out);

private:
    void Unit(unsigned u, std::string& out);
    bool big_;
    int oddByte_ = -1;  // the first byte of a unit split between pieces
    unsigned high_ = 0; // a high surrogate waiting for its partner
};

constexpr std::size_t kUtf16MarkLength = 2;

} // namespace glossik::detail
