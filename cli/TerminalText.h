#pragma once
// The terminal side of the command-line companion: text in the character
// set the locale names (LC_CTYPE), bridged to the shared code page 932
// conversion. UTF-8 and plain ASCII locales read and write UTF-8, Shift_JIS
// locales the code page itself; any other character set, EUC-JP above all,
// goes through the system's conversion (iconv, or Windows' code pages) to
// and from UTF-8.

#include "glossik/TermSearch.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glossik::platform {
class CharsetConverter;
}

namespace glossik::cli {

class TerminalText {
public:
    // For the locale the environment names; sets LC_CTYPE from it unless
    // its name says UTF-8 or it is C or POSIX.
    TerminalText();
    ~TerminalText();
    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    // False when the C library cannot convert the locale's character set.
    bool IsValid() const;
    const std::string& CharsetName() const { return charset_; }

    // A text in the terminal's character set as a search text for a term
    // file of the given encoding; nothing when it is not valid in that
    // character set.
    std::optional<std::string> SearchText(std::string_view text,
                                          TextEncoding file = TextEncoding::Cp932);
    // A text in the terminal's character set as UTF-8, as it stands (not
    // yet in the one form); nothing when it is not valid there.
    std::optional<std::string> Utf8Of(std::string_view text);
    // Field bytes as the terminal shows them; a character the terminal's
    // character set cannot hold becomes "?", and with ShowControls a control
    // character its mark (ControlMarks.h).
    void Append(std::string_view bytes, std::string& out, TextEncoding file = TextEncoding::Cp932);
    // For a terminal: a field's control characters as marks.
    void ShowControls(bool on) { marks_ = on; }

private:
    enum class Kind { Utf8, Cp932, Iconv };
    Kind kind_ = Kind::Utf8;
    std::string charset_;
    std::unique_ptr<platform::CharsetConverter> toUtf8_, fromUtf8_;
    std::string scratch_;
    std::string marked_;
    bool marks_ = false;
};

// The terminal's side of a run: none with --raw, which leaves the locale
// alone; otherwise the locale's, with a field's controls shown as marks when
// standard output is a terminal (a term file must not drive it; a pipe or a
// file gets the bytes as they are). What is wrong, or nothing.
std::string OpenTerminal(bool raw, std::optional<TerminalText>& terminal);

} // namespace glossik::cli
