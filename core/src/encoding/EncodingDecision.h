#pragma once
// Where a glossary's encoding is decided, once, before any of its hits is
// searched for. A byte-order mark decides; without one, first bytes whose
// every other byte is zero beside ASCII are UTF-16 (LE or BE by where the
// zeros stand). Otherwise the text is UTF-8 when it is valid UTF-8 to its
// end (or its first Ctrl-Z) and holds a character beyond ASCII; else EUC-JP
// when it is EUC-JP to its end, every code one that stands for a character,
// with kana or Japanese punctuation among them (EucJpCheck); code page 932
// otherwise. Real code page 932 text
// is never EUC-JP to its end: its kana and punctuation lead with
// 0x81-0x84, which EUC-JP never has alone. A regular file is checked whole
// where its first bytes do not decide, and its verdict kept by file
// identity, so that an unchanged file is not checked again. Input read once
// is judged as it is copied (TextJudge).

#include "encoding/EucJpText.h"
#include "encoding/TextConverter.h"
#include "encoding/Utf8Check.h"
#include "glossik/TermSearch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace glossik::detail {

struct EncodingDecision {
    FileEncoding found = FileEncoding::Cp932; // Cp932, Utf8, Utf16 or EucJp
    std::size_t mark = 0;                     // bytes of the mark, skipped
    bool bigEndian = false;                   // for UTF-16
    TextEncoding Text() const
    {
        return found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    }
    // What turns the text into the UTF-8 the search reads; none for text
    // searched as it stands (code page 932, UTF-8).
    std::unique_ptr<TextConverter> Converter() const;
    bool Converts() const { return found == FileEncoding::Utf16 || found == FileEncoding::EucJp; }
};

// What the first bytes (head, kHeadBytes of them where the text has so
// many) decide for requested: the mark and the
// encoding, or Detect when only the rest of the text can tell (whole: head
// is the whole text, which then decides).
FileEncoding DecideByMark(std::string_view head, FileEncoding requested, bool whole,
                          EncodingDecision& decision);

// Bytes held whole.
EncodingDecision DecideBytes(std::string_view bytes, FileEncoding requested);

// A regular file from offset on. False on a read error or a cancel (errno
// tells which). With pending given, a text that only its whole could tell
// (no mark, no verdict kept) and whose first 64 KiB are ASCII is not read
// further: *pending is set, the decision says code page 932 for now, and
// the search may start at once while the bytes it reads are ASCII, which
// read the same in either encoding; before it takes in any other byte it
// asks DecideFrom. A text past ASCII sooner is decided whole at once, so
// that EUC-JP can be copied as UTF-8 before the search.
bool DecideFile(int fd, std::int64_t offset, FileEncoding requested, EncodingDecision& decision,
                const std::atomic<bool>* cancel = nullptr, bool* pending = nullptr);

// The verdict on the text from offset whose bytes before from are all
// ASCII: the rest is checked, and the verdict kept as DecideFile keeps it.
// From past offset (a search under way), EUC-JP is taken for code page
// 932: the search reads the file where it lies.
bool DecideFrom(int fd, std::int64_t offset, std::int64_t from, EncodingDecision& decision,
                const std::atomic<bool>* cancel = nullptr);
// Keeps the verdict on a text from offset found ASCII to its end: code
// page 932.
void KeepAsciiVerdict(int fd, std::int64_t offset);

// A text without a mark, judged as it goes by: UTF-8, EUC-JP or code page
// 932.
class TextJudge {
public:
    // Feeds bytes of the text (up to its first Ctrl-Z, which the caller finds).
    void Feed(const char* bytes, std::size_t size)
    {
        if (utf8_.Valid())
            utf8_.Feed(bytes, size);
        if (eucJp_.Valid())
            eucJp_.Feed(bytes, size);
    }
    // Whether no later byte can change the verdict.
    bool Decided() const { return !utf8_.Valid() && !eucJp_.Valid(); }
    // Not inside a character of a reading still open, so that zero bytes
    // (a hole) may follow.
    bool AtBoundary() const
    {
        return (!utf8_.Valid() || utf8_.ValidWhole()) && (!eucJp_.Valid() || eucJp_.ValidWhole());
    }
    // The verdict on the bytes fed; whole: they were the whole text.
    FileEncoding Verdict(bool whole) const
    {
        if ((whole ? utf8_.ValidWhole() : utf8_.Valid()) && utf8_.Multibyte())
            return FileEncoding::Utf8;
        if ((whole ? eucJp_.ValidWhole() : eucJp_.Valid()) && eucJp_.KanaOrPunctuation())
            return FileEncoding::EucJp;
        return FileEncoding::Cp932;
    }

private:
    Utf8Check utf8_;
    EucJpCheck eucJp_;
};

} // namespace glossik::detail
