/*
 * Works out the terminal's character set from the environment and converts text through iconv.
 * TerminalCharset answers from the locale's name where that suffices and loads the locale
 * otherwise. A converter holds one iconv descriptor from construction to destruction; Convert
 * resets it before each text, so one object serves many texts in turn, but not two threads at
 * once.
 */
#include "Charset.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>

namespace glossik::platform {
namespace {

// iconv_open reports failure as -1 cast to a pointer, not as null, so a null test would miss it.
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

iconv_t Handle(void* h)
{
    return static_cast<iconv_t>(h);
}

// Whether the locale's name alone says UTF-8 or plain ASCII: loading the
// locale costs more than the rest of a start-up, and these are the usual
// cases. The C library takes the first set one of these variables.
bool NamedUtf8OrAscii()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(variable);
        if (name && *name)
            break;
    }
    if (!name || !*name)
        return true;
    const std::string_view locale = name;
    if (locale == "C" || locale == "POSIX")
        return true;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos)
        return false;
    std::string folded;
    // For "ja_JP.utf8@x" the dot is at 5 and the '@' at 10, so 10 - 5 - 1 = 4 characters are taken
    // and fold to "UTF8". Without an '@' the count is huge and substr stops at the end.
    for (char c : locale.substr(dot + 1, locale.find('@', dot) - dot - 1))
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folded == "UTF8";
}

} // namespace

std::string TerminalCharset()
{
    if (NamedUtf8OrAscii())
        return "UTF-8";
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

CharsetConverter::CharsetConverter(const std::string& to, const std::string& from)
    : state_(iconv_open(to.c_str(), from.c_str())), to_(to), from_(from)
{
}

CharsetConverter::~CharsetConverter()
{
    if (Handle(state_) != kInvalid)
        iconv_close(Handle(state_));
}

// Convert does not test the descriptor itself, so this has to be asked first.
bool CharsetConverter::IsValid() const
{
    return Handle(state_) != kInvalid;
}

bool CharsetConverter::Convert(std::string_view in, std::string& out, char substitute)
{
    const iconv_t cd = Handle(state_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[4096];
    for (;;) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r =
            left ? iconv(cd, &from, &left, &to, &room) : iconv(cd, nullptr, nullptr, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (r != static_cast<std::size_t>(-1)) {
            if (left == 0)
                return true;
            continue;
        }
        // The buffer is full: its bytes are already in out, and from and left have moved past what
        // was converted, so the next round goes on from there.
        if (errno == E2BIG)
            continue;
        // out keeps whatever was converted before the bad sequence.
        if (!substitute)
            return false;
        // Skip the UTF-8 character iconv stopped at.
        std::size_t width = 1;
        // Continuation bytes have the form 10xxxxxx: at E3 81 82 the width grows from 1 to 3, so
        // one substitute stands for the whole character. The test against left stops at a
        // character cut off by the end.
        while (width < left && (static_cast<unsigned char>(from[width]) & 0xC0) == 0x80)
            ++width;
        out += substitute;
        from += width;
        left -= width;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace glossik::platform
