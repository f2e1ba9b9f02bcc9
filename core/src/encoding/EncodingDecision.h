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
// tells which). With pending given, a text that only its whole could tell
// (no mark, no verdict kept) is not read past its mark: *pending is set,
// the decision says code page 932 for now, and the search may start at
// once while the bytes it reads are ASCII, which read the same in either
// encoding; before it takes in any other byte it asks DecideFrom.
bool DecideFile(int fd, std::int64_t offset, FileEncoding requested, EncodingDecision& decision,
                const std::atomic<bool>* cancel = nullptr, bool* pending = nullptr);

// The verdict on the text from offset whose bytes before from are all
// ASCII: the rest is checked, and the verdict kept as DecideFile keeps it.
bool DecideFrom(int fd, std::int64_t offset, std::int64_t from, EncodingDecision& decision,
                const std::atomic<bool>* cancel = nullptr);
// Keeps the verdict on a text from offset found ASCII to its end: code
// page 932.
void KeepAsciiVerdict(int fd, std::int64_t offset);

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
