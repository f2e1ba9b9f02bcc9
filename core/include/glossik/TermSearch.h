#pragma once
// glossik's term search core: no Qt, no platform code, no text conversion.
//
// How a search flows: the caller (the window's search command, or the
// command-line companion) holds a search text in code page 932 bytes (or
// UTF-8, for a UTF-8 file) in a SearchState. SearchTermFile streams the
// term file through a small buffer once, finds the hits in file order in
// prefix or regular mode and hands every hit, with its row number, to a
// receiver (the companion prints it). LoadTermFile opens a file for a
// TermTable and only looks for a mark; SearchTerms on such a table
// streams it the same way (the window writes each hit into its grid), and
// the text is read whole into the table only when something asks for its
// entries. LoadTermBytes gives a table from memory. The text-mode rules (CR
// removed, the first Ctrl-Z ends the file) and the underscore pass hold on
// every road. The window and the companion reach these through the one
// driver over several glossaries (glossik/GlossarySearch.h); the searches
// themselves are declared in glossik/testing/FormSearches.h for the core
// and its tests. docs/ARCHITECTURE.md walks the files a search passes
// through.
//
// Speed comes from doing no work per entry that a search does not need:
// plain text (separators, CR only before a separator) is only indexed, a bit per byte
// that ends a field, and a regular search looks for its text in the raw
// bytes and asks the index which entry an occurrence falls in; entries are
// cut out, and the underscore pass run, only for what is asked for.
//
// A term file is code page 932, UTF-8, UTF-16 or EUC-JP, decided from its
// content before the search (DetectFileEncoding's rule); UTF-16 and EUC-JP
// are turned into UTF-8 on the way, so the text the search works on is code
// page 932 or UTF-8, and the search text has to be in the same one. The
// rules below hold for both, with UTF-8's characters in place of the code
// page's; the fallback counts a character's length as the code page does,
// so the same glossary gives the same answers whatever it is saved as.
//
// Code page 932 text: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte
// after it form one character, every other byte is a character of its own.
// Matching, cutting and lower-casing respect those characters; the field
// separators are single bytes. A character with several codes is found
// under any of them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "glossik/OpenFile.h"
#include "glossik/TextFolds.h"

namespace glossik {

class EntryFile;

namespace detail {
struct GrowBuffer;
class ChunkIndex;
} // namespace detail

// The text a table or a streaming search works on.
enum class TextEncoding { Cp932, Utf8 };

// How a term file is read: from what its content says, or as forced.
enum class FileEncoding { Detect, Cp932, Utf8, Utf16, EucJp };

enum class LoadStatus {
    Loaded,     // the file was read; EntryCount() may still be 0
    CannotOpen, // missing, a folder, no permission or an empty name
    // Only from a search that streams the file, with errno set; the hits
    // before stand.
    ReadError, // reading failed part way
    // Input that cannot be read twice (a pipe) needs a scratch file for the
    // fallback's hits and for an entry too long to hold; it failed.
    ScratchError,
};

// Where a streamed search found a hit's entry in its file: the bytes from
// its first field's first byte to the end of its second, which read again
// (EntryFile::Read) give the same fields, and a check of those fields that
// tells whether they still stand there. A length of 0 means no such place:
// input that cannot be read again (a pipe, a UTF-16 file turned into UTF-8
// on the way), a table read into memory, or an entry too long to hold.
struct HitPlace {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t check = 0;
};

// A non-owning reference to "void(int64_t row, string_view left, string_view
// right)", or to the same with a HitPlace after them for a receiver that
// keeps places rather than fields: a hit that has a place then comes with
// empty fields, which are neither cut out nor given the underscore pass,
// and is read back from the file when it is wanted. Cheaper than
// std::function on the per-hit path.
class HitReceiver {
public:
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, HitReceiver>>>
    HitReceiver(F&& f) // NOLINT(google-explicit-constructor): used like a lambda parameter
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          takesPlaces_(std::is_invocable_v<std::remove_reference_t<F>&, int64_t, std::string_view,
                                           std::string_view, HitPlace>),
          call_([](void* o, int64_t row, std::string_view l, std::string_view r, HitPlace at) {
              auto& take = *static_cast<std::remove_reference_t<F>*>(o);
              if constexpr (std::is_invocable_v<decltype(take), int64_t, std::string_view,
                                                std::string_view, HitPlace>)
                  take(row, l, r, at);
              else
                  take(row, l, r);
          })
    {
    }
    void operator()(int64_t row, std::string_view left, std::string_view right,
                    HitPlace at = {}) const
    {
        call_(object_, row, left, right, at);
    }
    // Whether places are wanted: finding them costs a little at every hit.
    bool TakesPlaces() const { return takesPlaces_; }

private:
    void* object_;
    bool takesPlaces_;
    void (*call_)(void*, int64_t, std::string_view, std::string_view, HitPlace);
};

struct SearchState {
    std::string SearchText; // cut in place by the regular search's fallback
    int32_t PrefixMode = 0; // 0 regular search, anything else prefix search
    // Rows delivered by the last search. A loaded table holds fewer than 2^31
    // entries, but a streamed file has no such bound.
    int64_t HitCount = 0;
    // The encoding SearchText is in; a streaming search sets it from the file.
    TextEncoding Encoding = TextEncoding::Cp932;
    // How many of the regular search's shorter texts may be tried (0 to 2):
    // a search over several glossaries takes a step only when no glossary
    // found anything with the longer text.
    int32_t FallbackSteps = 2;
    // Set from another thread, ends a streamed search between two reads: it
    // then returns ReadError with errno ECANCELED, the hits before handed
    // over. Null: the search runs to its end.
    const std::atomic<bool>* Cancel = nullptr;
    // Ways of writing taken as one; none by default, the search as described.
    TextFolds Folds = {};
};

// Puts state.SearchText into the encoding a file turned out to be in.
using SearchTextFor = void (*)(void* context, TextEncoding encoding, SearchState& state);
struct SearchTextHook {
    SearchTextFor call = nullptr;
    void* context = nullptr;
};

class TermTable {
public:
    TermTable();
    ~TermTable();
    TermTable(const TermTable&) = delete;
    TermTable& operator=(const TermTable&) = delete;

    // Opens the file and looks for a mark; the text itself is read only when
    // something looks at the entries. A search
    // before that streams the file, as SearchTermFile does, and holds none
    // of it.
    LoadStatus LoadTermFile(const std::string& termFileName,
                            FileEncoding encoding = FileEncoding::Detect);
    // Loads from memory with the same rules; for tests and tools.
    void LoadTermBytes(std::string_view bytes, FileEncoding encoding = FileEncoding::Cp932);
    // The encoding of the fields and of the search text the table expects.
    // Before the text is read it is what a mark or the caller says (code page
    // 932 when neither does); reading the text or a search decides it.
    TextEncoding Encoding() const { return encoding_; }

    int32_t EntryCount() const
    {
        ReadPending();
        return entryCount_;
    }
    // Memory held for the text, its index and its entries.
    std::size_t ReservedBytes() const;
    // Gives back whichever of those is larger than a search of an ordinary
    // file keeps. EntryCount stays; when the text goes, the fields go with it
    // until the next load, and a search finds nothing.
    void ReleaseLargeBuffers();
    std::string_view LeftFields(int32_t i) const;
    std::string_view RightFields(int32_t i) const;
    // The file a search of this table streams, shared for reading its hits
    // back by their places after the table has moved on to another file;
    // null when the text is in memory (or the file cannot be shared), which
    // is also when its hits come without places.
    std::shared_ptr<const EntryFile> ShareFile() const;

    struct Entry {
        uint64_t left;
        uint64_t right;
        uint32_t leftLength;
        uint32_t rightLength;
    };

private:
    friend LoadStatus SearchTerms(const TermTable&, SearchState&, HitReceiver, SearchTextHook);
    LoadStatus LoadTermFileOrThrow(const std::string& termFileName, FileEncoding encoding);
    // Reads the text of a file opened by LoadTermFile, if it is still waiting.
    void ReadPending() const;
    void ClosePending() const;
    void ReadWhole(int fd, FileEncoding encoding);
    void Parse(std::size_t size, FileEncoding encoding);
    void ForgetText(); // keeps EntryCount
    void EnsureEntries() const;
    void EnsureBlanks() const;

    std::unique_ptr<detail::GrowBuffer> buffer_;
    std::unique_ptr<detail::ChunkIndex> index_;
    std::size_t textSize_ = 0;
    bool indexed_ = false; // index_ covers the text: a regular search needs no entries
    int32_t entryCount_ = 0;
    mutable TextEncoding encoding_ = TextEncoding::Cp932; // a streamed search finds it out
    // Entries are cut out only when something asks for them.
    mutable std::vector<Entry> entries_;
    mutable bool parsed_ = false;
    mutable bool blanked_ = false; // whether every second field has had the underscore pass
    // A file opened by LoadTermFile whose text has not been read yet, and the
    // encoding it was asked for.
    mutable detail::FileHandle pending_;
    FileEncoding pendingEncoding_ = FileEncoding::Detect;
};

// What a streaming search hands its receiver: each hit's fields, or only its
// row with empty fields, for a caller that counts; then no long entry is
// read twice or held, and no scratch file is needed.
enum class HitDetail { Fields, RowOnly };

// Buffers are kept from search to search, since fresh memory costs more to
// touch than reused memory; but one large search must not pin its memory for
// the rest of the run. A buffer is given back when it is above this size and
// more than four times what is needed now.
constexpr std::size_t kKeptBufferBytes = std::size_t{16} << 20;
constexpr bool Oversized(std::size_t capacityBytes, std::size_t neededBytes)
{
    return capacityBytes > kKeptBufferBytes && capacityBytes / 4 > neededBytes;
}

namespace cp932 {
constexpr bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Whether position pos of text starts a character (pos == size counts).
bool IsCharBoundary(std::string_view text, std::size_t pos);
// Length of the longest run of whole characters at the start of text that is
// not longer than limit bytes.
std::size_t WholeCharPrefix(std::string_view text, std::size_t limit);
// Character-aware lower-casing: A-Z and the full-width Latin, Greek and
// Cyrillic capitals; lengths never change.
void LowerInPlace(char* text, std::size_t size);
std::string Lowered(std::string_view text);
// Some characters have more than one code (the NEC and IBM extensions repeat
// symbols, numerals and kanji of other rows); each such character is matched
// as one of them, the one Windows writes. Whether text holds a character
// with another code:
bool HoldsTwin(std::string_view text);
// Every such character replaced by its matched code; lengths and character
// boundaries never change.
void CanonicalInPlace(char* text, std::size_t size);
// The same into copy; false, leaving copy alone, when text needs no change.
bool CanonicalCopy(std::string_view text, std::string& copy);
} // namespace cp932

// The same rules for UTF-8 text. A character is a lead byte and the
// continuation bytes (0x80-0xBF) after it; a byte that fits no sequence is a
// character of its own.
namespace utf8 {
constexpr bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}
bool IsCharBoundary(std::string_view text, std::size_t pos);
// The longest run of whole characters at the start of text whose length, as
// code page 932 counts it (1 for ASCII and half-width katakana, 2 for any
// other character and for a line feed, which stands for a character the code
// page cannot hold), is not over limit; returns its length in bytes.
std::size_t WholeCharPrefix(std::string_view text, std::size_t limit);
// The length of text as code page 932 counts it.
std::size_t CountedLength(std::string_view text);
// Lower-cases the letters code page 932 lower-cases: A-Z and the full-width
// Latin, Greek and Cyrillic capitals; lengths never change.
void LowerInPlace(char* text, std::size_t size);
std::string Lowered(std::string_view text);
} // namespace utf8

// The per-encoding forms of the rules above.
inline bool IsCharBoundary(TextEncoding e, std::string_view text, std::size_t pos)
{
    return e == TextEncoding::Utf8 ? utf8::IsCharBoundary(text, pos)
                                   : cp932::IsCharBoundary(text, pos);
}

} // namespace glossik
