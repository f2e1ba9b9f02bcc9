/*
 * Finds the terminal's character set and converts between code pages by way of UTF-16. CodePageOf
 * turns both names into numbers each time IsValid or Convert runs, so a converter keeps just the
 * names and no system handle. Convert measures each of its two steps before writing, first into a
 * wide string and then onto the end of out.
 */
#include "Charset.h"

#include "Terminal.h"
#include "WindowsText.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include <windows.h>

namespace glossik::platform {
namespace {

// Makes spellings of one name compare equal: "Shift_JIS" and "shift-jis" both become "SHIFTJIS".
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The code page a character set's name stands for; 0 for none.
UINT CodePageOf(const std::string& name)
{
    const std::string folded = Folded(name);
    const std::string_view f = folded;
    if (f == "UTF8")
        return CP_UTF8;
    // "CP932" gives 932. The digit test keeps other names that begin with CP from reaching atoi.
    if (f.starts_with("CP") && Digits(f.substr(2)))
        return static_cast<UINT>(std::atoi(folded.c_str() + 2));
    if (f.starts_with("WINDOWS") && Digits(f.substr(7)))
        return static_cast<UINT>(std::atoi(folded.c_str() + 7));
    // "WINDOWS31J" gets this far because the J fails the digit test above.
    if (f == "SHIFTJIS" || f == "SJIS" || f == "WINDOWS31J" || f == "MSKANJI")
        return 932;
    if (f.starts_with("EUCJP"))
        return 20932;
    if (f == "ASCII" || f == "USASCII" || f == "ANSIX3.41968")
        return 20127;
    // The part number is added to a base: "ISO-8859-15" folds to "ISO885915", and 28590 + 15 =
    // 28605.
    if (f.starts_with("ISO8859") && Digits(f.substr(7)))
        return 28590 + static_cast<UINT>(std::atoi(folded.c_str() + 7));
    return 0;
}

} // namespace

std::string TerminalCharset()
{
    // A console takes UTF-16 (WriteConsoleW): the text is made as UTF-8.
    if (OutputIsConsole())
        return "UTF-8";
    // The locale a POSIX-like shell names, as on other systems.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (!name || !*name)
            continue;
        const std::string_view locale = name;
        if (locale == "C" || locale == "POSIX")
            return "UTF-8";
        const std::size_t dot = locale.find('.');
        if (dot != std::string_view::npos)
            return std::string(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
        // The first variable that is set decides, even when it names no character set, as with
        // "ja_JP"; later ones are not looked at.
        break;
    }
    // Otherwise the console's output code page, or the system's ANSI one
    // where there is no console.
    UINT page = ::GetConsoleOutputCP();
    if (page == 0)
        page = ::GetACP();
    return "CP" + std::to_string(page);
}

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from)
    : state_(nullptr), to_(to), from_(from)
{
}

CharsetConverter::~CharsetConverter() = default;

bool CharsetConverter::IsValid() const
{
    const UINT to = CodePageOf(to_);
    const UINT from = CodePageOf(from_);
    // Windows takes code page 0 as the system's ANSI one, so an unknown name must be refused here.
    // Convert does not check, and would quietly use that page.
    return to != 0 && from != 0 && ::IsValidCodePage(to) && ::IsValidCodePage(from);
}

bool CharsetConverter::Convert(std::string_view in, std::string& out, char substitute)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text has to succeed here.
    if (in.empty())
        return true;
    const UINT from = CodePageOf(from_);
    const UINT to = CodePageOf(to_);
    const int length = static_cast<int>(in.size());
    const DWORD strict = from == CP_UTF8 || from == 54936 ? MB_ERR_INVALID_CHARS : 0;
    int n = ::MultiByteToWideChar(from, strict, in.data(), length, nullptr, 0);
    if (n <= 0 && !substitute)
        return false;
    // If the strict try failed but a substitute is set, the text is measured again without the
    // flag, and invalid UTF-8 then becomes U+FFFD instead of failing the call.
    const DWORD flags = n <= 0 ? 0 : strict;
    n = ::MultiByteToWideChar(from, flags, in.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    // The length was passed explicitly, so n counts no terminating null, and neither does m below.
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(from, flags, in.data(), length, wide.data(), n);
    const char fallback[2] = {substitute ? substitute : '?', '\0'};
    BOOL lost = FALSE;
    // WideCharToMultiByte fails for UTF-8 when given a default character or a place to report its
    // use, so both are null then.
    const bool utf8 = to == CP_UTF8;
    const int m = ::WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0,
                                        utf8 ? nullptr : fallback, utf8 ? nullptr : &lost);
    // lost means that some character had no match and fallback took its place, which is an error
    // unless the caller chose a substitute. Up to here out is untouched, so a failure adds nothing
    // to it.
    if (m <= 0 || (lost && !substitute))
        return false;
    // With 10 bytes in out and m = 4, it grows to 14 and the new text starts at index 10.
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(m));
    ::WideCharToMultiByte(to, 0, wide.data(), n, out.data() + at, m, utf8 ? nullptr : fallback,
                          nullptr);
    return true;
}

} // namespace glossik::platform
