#include "TerminalText.h"

#include "ControlMarks.h"

#include "glossik/Cp932Encoding.h"

#include "platform/Charset.h"
#include "platform/Terminal.h"

#include <cctype>

namespace glossik::cli {
namespace {

// "EUC-JP", "eucJP" and "euc_jp" are one name.
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

TerminalText::TerminalText() : charset_(platform::TerminalCharset())
{
    const std::string folded = Folded(charset_);
    if (folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" || folded == "USASCII" ||
        folded == "CP65001" || folded == "CP20127") {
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
        toUtf8_ = std::make_unique<platform::CharsetConverter>("UTF-8", name);
        fromUtf8_ = std::make_unique<platform::CharsetConverter>(name, "UTF-8");
        if (!toUtf8_->IsValid() || !fromUtf8_->IsValid()) {
            toUtf8_ = std::make_unique<platform::CharsetConverter>("UTF-8", charset_);
            fromUtf8_ = std::make_unique<platform::CharsetConverter>(charset_, "UTF-8");
        }
    }
}

TerminalText::~TerminalText() = default;

bool TerminalText::IsValid() const
{
    return kind_ != Kind::Iconv || (toUtf8_->IsValid() && fromUtf8_->IsValid());
}

std::optional<std::string> TerminalText::SearchText(std::string_view text, TextEncoding file)
{
    const std::optional<std::string> utf8 = Utf8Of(text);
    if (!utf8)
        return std::nullopt;
    return file == TextEncoding::Utf8 ? encoding::Utf8SearchTextFromUtf8(*utf8)
                                      : encoding::SearchTextFromUtf8(*utf8);
}

std::optional<std::string> TerminalText::Utf8Of(std::string_view text)
{
    // Arguments taken as UTF-16 reach us as UTF-8, whatever the output's
    // character set.
    switch (platform::ArgumentsInUtf8() ? Kind::Utf8 : kind_) {
    case Kind::Utf8:
        // Checked as a search text is, without its copy in code page 932
        // (four bytes a character on the way), since the text may be long.
        if (!encoding::IsUtf8Text(text))
            return std::nullopt;
        return std::string(text);
    case Kind::Cp932: {
        // Read as any other typed text, so that its twins and NFC apply too.
        std::string utf8;
        for (std::size_t i = 0, width = 0; i < text.size(); i += width)
            if (encoding::DecodeAt(text, i, width) == encoding::kReplacement)
                return std::nullopt;
        encoding::AppendUtf8(text, utf8);
        return utf8;
    }
    case Kind::Iconv: {
        std::string utf8;
        if (!toUtf8_->Convert(text, utf8))
            return std::nullopt;
        return utf8;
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
        fromUtf8_->Convert(utf8, out, '?');
    };
    auto code = [&](char32_t c) {
        if (marks_ && IsMarked(c))
            AppendMark(c, out);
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

std::string OpenTerminal(bool raw, std::optional<TerminalText>& terminal)
{
    if (raw)
        return {};
    terminal.emplace();
    terminal->ShowControls(platform::OutputIsTerminal());
    if (!terminal->IsValid())
        return "this system cannot convert the terminal's character set '" +
               terminal->CharsetName() + "'";
    return {};
}

} // namespace glossik::cli
