#pragma once
// UTF-8 <-> code page 932 for the terminal side of the command-line companion,
// through the C library's iconv.

#include <optional>
#include <string>
#include <string_view>

namespace glossik::cli {

class Cp932Codec {
public:
    Cp932Codec();
    ~Cp932Codec();
    Cp932Codec(const Cp932Codec&) = delete;
    Cp932Codec& operator=(const Cp932Codec&) = delete;

    bool IsValid() const;
    // Nothing when the text is not valid UTF-8 or holds a character that code
    // page 932 cannot hold.
    std::optional<std::string> FromUtf8(std::string_view utf8);
    // Invalid sequences become U+FFFD, one per byte that cannot start a character.
    void AppendUtf8(std::string_view cp932, std::string& out);

private:
    void* toCp932_;
    void* fromCp932_;
};

} // namespace glossik::cli
