#include "TerminalText.h"

#include "ControlMarks.h"

#include "glossik/Cp932Encoding.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>

namespace glossik::cli {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

iconv_t Handle(void* h)
{
    return static_cast<iconv_t>(h);
}

// "EUC-JP", "eucJP" and "euc_jp" are one name.
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Runs in through cd; false at a byte sequence it cannot convert. With
// substitute set, such a character becomes that byte instead: the input is
// UTF-8, so the character's length is known.
bool Convert(iconv_t cd, std::string_view in, std::string& out, char substitute = '\0')
{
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
        if (errno == E2BIG)
            continue;
        if (!substitute)
            return false;
        // Skip the UTF-8 character iconv stopped at.
        std::size_t width = 1;
        while (width < left && (static_cast<unsigned char>(from[width]) & 0xC0) == 0x80)
            ++width;
        out += substitute;
        from += width;
        left -= width;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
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
    return dot != std::string_view::npos &&
           Folded(locale.substr(dot + 1, locale.find('@', dot) - dot - 1)) == "UTF8";
}

} // namespace

TerminalText::TerminalText() : toUtf8_(kInvalid), fromUtf8_(kInvalid)
{
    if (NamedUtf8OrAscii()) {
        charset_ = "UTF-8";
        return;
    }
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    charset_ = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
    const std::string folded = Folded(charset_);
    if (folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" || folded == "USASCII") {
        kind_ = Kind::Utf8;
        charset_ = "UTF-8";
    } else if (folded == "SHIFTJIS" || folded == "SJIS" || folded == "CP932" ||
               folded == "WINDOWS31J" || folded == "MSKANJI") {
        kind_ = Kind::Cp932;
    } else {
        kind_ = Kind::Iconv;
        // The Microsoft flavour of EUC-JP holds the same characters as the
        // code page (FULLWIDTH TILDE rather than WAVE DASH, the NEC and IBM
        // extensions), so a term file's text reaches the terminal whole.
        const std::string name = folded == "EUCJP" ? "EUC-JP-MS" : charset_;
        toUtf8_ = iconv_open("UTF-8", name.c_str());
        fromUtf8_ = iconv_open(name.c_str(), "UTF-8");
        if (Handle(toUtf8_) == kInvalid || Handle(fromUtf8_) == kInvalid) {
            if (Handle(toUtf8_) != kInvalid)
                iconv_close(Handle(toUtf8_));
            if (Handle(fromUtf8_) != kInvalid)
                iconv_close(Handle(fromUtf8_));
            toUtf8_ = iconv_open("UTF-8", charset_.c_str());
            fromUtf8_ = iconv_open(charset_.c_str(), "UTF-8");
        }
    }
}

TerminalText::~TerminalText()
{
    if (Handle(toUtf8_) != kInvalid)
        iconv_close(Handle(toUtf8_));
    if (Handle(fromUtf8_) != kInvalid)
        iconv_close(Handle(fromUtf8_));
}

bool TerminalText::IsValid() const
{
    return kind_ != Kind::Iconv || (Handle(toUtf8_) != kInvalid && Handle(fromUtf8_) != kInvalid);
}

std::optional<std::string> TerminalText::SearchText(std::string_view text, TextEncoding file)
{
    auto search = [file](std::string_view utf8) {
        return file == TextEncoding::Utf8 ? encoding::Utf8SearchTextFromUtf8(utf8)
                                          : encoding::SearchTextFromUtf8(utf8);
    };
    switch (kind_) {
    case Kind::Utf8:
        return search(text);
    case Kind::Cp932: {
        // Read as any other typed text, so that its twins and NFC apply too.
        std::string utf8;
        for (std::size_t i = 0, width = 0; i < text.size(); i += width)
            if (encoding::DecodeAt(text, i, width) == encoding::kReplacement)
                return std::nullopt;
        encoding::AppendUtf8(text, utf8);
        return search(utf8);
    }
    case Kind::Iconv: {
        std::string utf8;
        if (!Convert(Handle(toUtf8_), text, utf8))
            return std::nullopt;
        return search(utf8);
    }
    }
    return std::nullopt;
}

namespace {

// The character at valid UTF-8 text[i]; width set to its length.
char32_t DecodeUtf8(std::string_view text, std::size_t i, std::size_t& width)
{
    const auto b = static_cast<unsigned char>(text[i]);
    width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = width == 1 ? b : b & (0x7F >> width);
    for (std::size_t k = 1; k < width && i + k < text.size(); ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

void AppendCode(int code, std::string& out)
{
    if (code < 0)
        out += '?';
    else if (code < 0x100)
        out += static_cast<char>(code);
    else
        out.append({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
}

} // namespace

void TerminalText::Append(std::string_view bytes, std::string& out, TextEncoding file)
{
    // The text goes through UTF-8 (or the code page's characters) on its
    // way to the terminal: there a control is one character, whatever the
    // terminal's character set makes of its bytes, and becomes its mark.
    auto utf8Out = [&](std::string_view utf8) {
        if (marks_)
            AppendMarkedUtf8(utf8, out);
        else
            out += utf8;
    };
    auto viaIconv = [&](std::string& utf8) {
        if (marks_) {
            marked_.clear();
            AppendMarkedUtf8(utf8, marked_);
            utf8.swap(marked_);
        }
        Convert(Handle(fromUtf8_), utf8, out, '?');
    };
    auto code = [&](char32_t c) {
        if (marks_ && IsMarkedControl(c))
            AppendControlMark(c, out);
        else
            AppendCode(encoding::EncodeChar(c), out);
    };
    scratch_.clear();
    if (file == TextEncoding::Utf8) {
        // A byte that starts no character shows as U+FFFD, never as itself.
        encoding::AppendValidUtf8(bytes, scratch_);
        if (kind_ == Kind::Utf8) {
            utf8Out(scratch_);
        } else if (kind_ == Kind::Iconv) {
            viaIconv(scratch_);
        } else {
            for (std::size_t i = 0, width = 0; i < scratch_.size(); i += width)
                code(DecodeUtf8(scratch_, i, width));
        }
        return;
    }
    switch (kind_) {
    case Kind::Utf8:
        if (!marks_) {
            encoding::AppendUtf8(bytes, out);
            return;
        }
        encoding::AppendUtf8(bytes, scratch_);
        utf8Out(scratch_);
        return;
    case Kind::Cp932:
        for (std::size_t i = 0, width = 0; i < bytes.size(); i += width)
            code(encoding::DecodeAt(bytes, i, width));
        return;
    case Kind::Iconv:
        encoding::AppendUtf8(bytes, scratch_);
        viaIconv(scratch_);
        return;
    }
}

} // namespace glossik::cli
