#pragma once
// Where a glossary's encoding is decided, once, before any of its hits is
// searched for. A byte-order mark decides; without one the text is UTF-8
// when it is valid UTF-8 to its end (or its first Ctrl-Z) and holds a
// character beyond ASCII, code page 932 otherwise. A regular file is
// checked whole where its first bytes do not decide, and its verdict kept
// by file identity, so that an unchanged file is not checked again. Input
// read once is judged as it is copied (TextJudge).

#include "encoding/Utf8Check.h"
#include "glossik/TermSearch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glossik::detail {

struct EncodingDecision {
    FileEncoding found = FileEncoding::Cp932; // Cp932, Utf8 or Utf16
    std::size_t mark = 0;                     // bytes of the mark, skipped
    bool bigEndian = false;                   // for UTF-16
    TextEncoding Text() const
    {
        return found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    }
};

// What the first bytes (head) decide for requested: the mark and the
// encoding, or Detect when only the rest of the text can tell (whole: head
// is the whole text, which then decides).
FileEncoding DecideByMark(std::string_view head, FileEncoding requested, bool whole,
                          EncodingDecision& decision);

// Bytes held whole.
EncodingDecision DecideBytes(std::string_view bytes, FileEncoding requested);

// A regular file from offset on. False on a read error or a cancel (errno
// tells which).
bool DecideFile(int fd, std::int64_t offset, FileEncoding requested, EncodingDecision& decision,
                const std::atomic<bool>* cancel = nullptr);

// The text of input read once, judged as it goes by.
class TextJudge {
public:
    // Feeds bytes of the text (up to its first Ctrl-Z, which the caller finds).
    void Feed(const char* bytes, std::size_t size)
    {
        if (check_.Valid())
            check_.Feed(bytes, size);
    }
    // Whether no later byte can change the verdict.
    bool Decided() const { return !check_.Valid(); }
    // The verdict on the bytes fed; whole: they were the whole text.
    TextEncoding Verdict(bool whole) const
    {
        return (whole ? check_.ValidWhole() : check_.Valid()) && check_.Multibyte()
                   ? TextEncoding::Utf8
                   : TextEncoding::Cp932;
    }

private:
    Utf8Check check_;
};

} // namespace glossik::detail
