#pragma once
// The terminal's character set and conversions between it and UTF-8 for
// character sets the companion does not convert itself (EUC-JP above all).

#include <string>
#include <string_view>

namespace glossik::platform {

// The character set of the terminal's text: by the locale the environment
// names (LC_ALL, LC_CTYPE, LANG; UTF-8 when its name says so or it is C or
// POSIX, so that the locale need not be loaded); on Windows, "UTF-8" for a
// console and otherwise its output code page as "CP<n>" ("CP932",
// "CP65001").
std::string TerminalCharset();

class CharsetConverter {
public:
    // From one character set to another, by names the system knows.
    CharsetConverter(const std::string& to, const std::string& from);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool IsValid() const;
    // Appends in to out converted; false at a byte sequence it cannot
    // convert. With substitute set, such a character becomes that byte
    // instead (in must then be UTF-8, so that the character's length is
    // known).
    bool Convert(std::string_view in, std::string& out, char substitute = '\0');

private:
    void* state_;
    std::string to_, from_;
};

} // namespace glossik::platform
