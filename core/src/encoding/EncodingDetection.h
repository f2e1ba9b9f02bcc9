#pragma once
// Telling a term file's encoding: by its byte-order mark, or by whether its
// text is valid UTF-8 that holds a character beyond ASCII. The first bytes
// decide most files; a regular file they do not decide is searched in the
// encoding they suggest while the rest is checked as it is read
// (EncodingJudge).

#include "encoding/Utf8Check.h"
#include "glossik/TermSearch.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glossik::detail {

// How far ahead of the search a regular file's encoding is looked for.
constexpr std::int64_t kJudgedAhead = std::int64_t{1} << 14;

// The verdict of a check that saw the whole text (whole), or only its first
// bytes: UTF-8 when they were valid (and, whole, ended with a character)
// and held a character beyond ASCII; code page 932 otherwise.
inline TextEncoding Utf8Verdict(const Utf8Check& check, bool whole)
{
    return (whole ? check.ValidWhole() : check.Valid()) && check.Multibyte() ? TextEncoding::Utf8
                                                                             : TextEncoding::Cp932;
}

// The mark at the start of head that goes with requested (the one found,
// for Detect), and the encoding: for Detect without a mark, Detect again
// when head is not the whole text, which then has to be checked as UTF-8.
FileEncoding ResolveMark(std::string_view head, FileEncoding requested, bool whole,
                         std::size_t& mark, bool& bigEndian);

// Checks a regular file's text from offset on as UTF-8, as far as it takes
// to know or limit bytes: to the first wrong byte, the first Ctrl-Z or the
// end, which whole tells. Holes read as zero bytes, which are ASCII, and are
// passed over. The file offset is left where it was; false on a read error.
bool CheckRegular(int fd, std::int64_t offset, Utf8Check& check, std::int64_t limit, bool& whole);

// A regular file's encoding judged as it is searched: the search goes ahead
// in the encoding its first bytes suggest, and the bytes of the text go
// through the UTF-8 check as they are read.
struct EncodingJudge {
    Utf8Check check;
    TextEncoding guess = TextEncoding::Cp932;
    bool ended = false; // Ctrl-Z: no later byte is text
    // Hits wait for the verdict; a receiver that takes hits again from row 0
    // after a wrong guess needs no waiting.
    bool holdHits = true;

    void Feed(const char* bytes, std::size_t size, bool cut)
    {
        if (ended || !check.Valid())
            return;
        check.Feed(bytes, size);
        ended = cut;
    }
    // The same for bytes whose whole blocks the chunk index's scan may check
    // as it reads them: Plan them first, then Feed them with what the scan
    // found. A chunk the index takes holds no Ctrl-Z.
    Utf8Check::Blocks Plan(const char* bytes, std::size_t size) const
    {
        return ended || !check.Valid() ? Utf8Check::Blocks{} : check.PlanBlocks(bytes, size);
    }
    void Feed(const char* bytes, std::size_t size, const Utf8Check::Blocks& blocks)
    {
        if (!blocks.checked) {
            Feed(bytes, size, false);
            return;
        }
        check.FinishBlocks(bytes, size, blocks);
    }
    // The encoding the text read so far shows, once it cannot change (at the
    // end of the file, eof).
    bool Decided(bool eof) const { return eof || ended || !check.Valid(); }
    TextEncoding Verdict() const { return Utf8Verdict(check, true); }
    bool Wrong(bool eof) const { return Decided(eof) && Verdict() != guess; }
};

} // namespace glossik::detail
