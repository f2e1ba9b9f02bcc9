#pragma once
// What turns a glossary's text in another encoding into UTF-8, a piece at a
// time, so that the search reads it as any UTF-8 file: UTF-16
// (Utf16ToUtf8.h) and EUC-JP (EucJpText.h).

#include <cstddef>
#include <string>

namespace glossik::detail {

class TextConverter {
public:
    virtual ~TextConverter() = default;
    // Appends the UTF-8 of data to out; a character may be split between
    // two calls.
    virtual void Feed(const char* data, std::size_t size, std::string& out) = 0;
    // The end of the text: a character left cut becomes U+FFFD.
    virtual void Finish(std::string& out) = 0;
};

} // namespace glossik::detail
