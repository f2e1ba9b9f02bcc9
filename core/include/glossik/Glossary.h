#pragma once
// Glossaries kept in other forms than the term file: tab-separated, CSV
// and TBX files. Each form only produces entries, a first and a second field and a comment, into
// an EntryTable; the table is searched by the same passes as a term file, so
// prefix and regular search, the fallback, letter case and characters with
// several codes behave alike. The term file itself keeps its own road
// (TermTable, SearchTermFile) untouched.

#include "glossik/EntryFile.h"
#include "glossik/TermSearch.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik {

class EntryTable;
namespace detail {
class Pass;
void ScanEntries(
    const EntryTable&, const Pass&, SearchState&,
    const std::function<void(int64_t, std::string_view, std::string_view, std::string_view)>&);
} // namespace detail

enum class GlossaryFormat {
    Detect, // from the name's extension, confirmed by the content
    Plain,  // the term file: blank-separated field pairs
    Tab,    // tab-separated: source, target, comment; "#" lines are comments
    Csv,    // comma-separated with quotes, an optional header row
    Tbx,    // TBX, versions 2 and 3
};

// What a name suggests: .tsv, .tab and .utf8 are tab-separated, .csv CSV,
// .tbx TBX, anything else the term file. Letter case is ignored.
GlossaryFormat FormatFromName(std::string_view name);
// What the file's first bytes confirm of it: XML with a TBX root is TBX
// whatever the name; a .txt (or other) file whose first line is a comment
// naming the tab-separated form is tab-separated; a .csv whose first line
// has tabs and no comma is tab-separated; a .tbx that is no XML is read as
// its first line suggests. A UTF-16 head is looked at as text.
GlossaryFormat ConfirmFormat(GlossaryFormat byName, std::string_view head);
// Both, on the first 4 KiB of the named file; a file that cannot be read is
// taken by its name (its load reports why).
GlossaryFormat FormatOfFile(const std::string& name);
// "plain", "tab" (or "tsv"), "csv", "tbx", "auto"; false for anything else.
bool ParseFormatName(std::string_view name, GlossaryFormat& format);

// What a search of a glossary's entries hands on for each hit: its row,
// both fields and the comment (empty when there is none). The views hold
// only for the call.
using EntryHitReceiver = std::function<void(int64_t row, std::string_view first,
                                            std::string_view second, std::string_view comment)>;

// For a caller that reads the few hits it shows back from the file (see
// EntryFile): a tab-separated file searched where it lies hands its hits
// here as their places, without their fields, and shares the file in file
// before the first; hits with no place (held for the encoding's verdict,
// of bytes in another form, beyond a hole) still go to the EntryHitReceiver.
struct PlacedHits {
    std::function<void(int64_t row, HitPlace place)> receiver;
    std::shared_ptr<const EntryFile> file;
};

// Where a glossary's reader puts its entries, one by one.
class EntrySink {
public:
    virtual void Add(std::string_view first, std::string_view second, std::string_view comment) = 0;
    // The search wants no more entries (it was given up): a reader may stop.
    virtual bool Stopped() const { return false; }

protected:
    ~EntrySink() = default;
};

// Entries of a glossary held whole: fields in the table's encoding (code
// page 932 or UTF-8), one after another in one buffer, and a comment each.
class EntryTable final : public EntrySink {
public:
    void Clear(TextEncoding encoding);
    TextEncoding Encoding() const { return encoding_; }
    void Add(std::string_view first, std::string_view second, std::string_view comment) override;
    // Room for about this many entries and bytes of fields, so that a large
    // file is not copied again and again as the table grows.
    void Reserve(std::size_t entries, std::size_t bytes);
    std::size_t Size() const { return entries_.size(); }
    // Bytes of fields held, with a separator after each.
    std::size_t Bytes() const { return text_.size(); }
    std::string_view First(std::size_t i) const;
    std::string_view Second(std::size_t i) const;
    std::string_view Comment(std::size_t i) const;
    // The comment of the entry whose first field a search handed over (the
    // very bytes, not a copy); empty for anything else.
    std::string_view CommentOf(std::string_view first) const;

private:
    friend void detail::ScanEntries(
        const EntryTable&, const detail::Pass&, SearchState&,
        const std::function<void(int64_t, std::string_view, std::string_view, std::string_view)>&);
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    TextEncoding encoding_ = TextEncoding::Cp932;
    std::string text_;
    std::string comments_;
    std::vector<TermTable::Entry> entries_;
    std::vector<Span> commentSpans_;
};

// Searches the table as SearchTerms searches a term table: textFor, if
// given, is called first with the table's encoding. state.Cancel, once
// raised, lets no further hit through and ends the search with ReadError
// and ECANCELED.
LoadStatus SearchEntries(const EntryTable& table, SearchState& state, HitReceiver receiver,
                         SearchTextHook textFor = {});

// Reads a glossary's entries into sink, from its start, and says how that
// went; called again for each pass of a search.
using EntryProducer = std::function<LoadStatus(EntrySink& sink)>;
// Searches entries as a reader produces them, a batch at a time, so that
// memory is bounded by a batch and the reader's own, not by the glossary.
// The fallback's shorter texts read the glossary again. The first status
// other than Loaded ends the search and is returned; the hits before it
// were handed on. textFor, if given, is called first with encoding, the
// encoding of the entries. A raised state.Cancel ends the search with
// ReadError and ECANCELED; the reader may ask the sink whether it Stopped.
LoadStatus SearchEntryStream(TextEncoding encoding, const EntryProducer& produce,
                             SearchState& state, const EntryHitReceiver& receiver,
                             SearchTextHook textFor = {});

// Searches a tab-separated text (in encoding, its mark removed) where it
// lies, by the rules of ParseTabText: only the lines where the text turns
// up are read as entries.
void SearchTabText(std::string_view text, TextEncoding encoding, SearchState& state,
                   const EntryHitReceiver& receiver, SearchTextHook textFor = {});

// The rules of the two text forms, on text already in the table's encoding
// (mark removed, UTF-16 turned into UTF-8).
//
// Tab-separated: a line is an entry when it has at least two tab-separated
// fields and a first field that is not empty; fields are trimmed of blanks
// at both ends, blanks inside are kept; a third field is the comment, any
// further ones are passed over; a line starting with "#" is a comment.
void ParseTabText(std::string_view text, EntrySink& sink);
// CSV (RFC 4180): fields separated by commas, a field in double quotes may
// hold commas, line breaks and doubled quotes. A first row whose cells name
// the columns (source, target, comment, or the usual Japanese names such as
// 原文, 訳語, 備考) is a header: the named columns are read and the others
// passed over. Without one, the first two columns are the fields and any
// further non-empty cells make the comment, joined by " / ". A row needs two
// columns and a first field; fields are trimmed, and a line break or tab
// inside one reads as a blank, so that a hit stays on one line.
void ParseCsvText(std::string_view text, EntrySink& sink);

// Reads a tab-separated or CSV glossary whole into table: a byte-order mark
// is skipped, UTF-16 is turned into UTF-8, and otherwise the text is UTF-8
// when it is valid UTF-8 with a character beyond ASCII, code page 932
// if not, as for a term file (or as forced). regularOnly refuses FIFOs and
// devices, which could block. CannotOpen or ReadError with errno set; a
// raised cancel flag ends the read with ReadError and ECANCELED.
LoadStatus LoadGlossaryFile(const std::string& name, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding = FileEncoding::Detect, bool regularOnly = true,
                            const std::atomic<bool>* cancel = nullptr);
// The same from an open file (standard input), read to its end.
LoadStatus LoadGlossaryFile(std::FILE* file, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding = FileEncoding::Detect);
// Searches a tab-separated or CSV glossary, read whole as LoadGlossaryFile
// reads it, without making a table of it: a tab-separated text is searched
// where it lies, a CSV one a batch of entries at a time. textFor is called
// with the encoding found. CannotOpen or ReadError with errno set.
LoadStatus SearchGlossaryFile(const std::string& name, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor = {},
                              FileEncoding encoding = FileEncoding::Detect, bool regularOnly = true,
                              PlacedHits* placed = nullptr);
// The same from an open file (standard input), read to its end.
LoadStatus SearchGlossaryFile(std::FILE* file, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor = {},
                              FileEncoding encoding = FileEncoding::Detect);
// TBX (versions 2 and 3), read only, in UTF-8 or UTF-16, and in code page
// 932 (Shift_JIS) when the caller gives its table: the core has none.
struct TbxOptions {
    // The two languages an entry pairs, as xml:lang names them ("en" also
    // takes "en-US"). Empty: the first is the file's own xml:lang, or else
    // the first language the file shows; the second the first other one.
    std::string first;
    std::string second;
    // The character that starts at text[pos], width set to its bytes, or
    // U+FFFD (encoding/'s DecodeAt). None: a file declared Shift_JIS is
    // reported as one in an encoding not known.
    char32_t (*cp932)(std::string_view text, std::size_t pos, std::size_t& width) = nullptr;
};
// "ja,en" into a pair; false when it is not two names split by a comma.
bool ParseTbxLanguages(const std::string& text, TbxOptions& options);

// Reads a TBX file a piece at a time and hands its entries to sink in
// UTF-8, a concept at a time: each concept (termEntry, conceptEntry) gives
// an entry for every term in the first language paired with every term in
// the second; its definitions and notes make the comment. Only one concept
// is held, so memory is bounded by a concept, not by the file. No DTD and
// no external entity is ever loaded, and a file that declares entities is
// refused. ReadError with the reason in error (the entries before it were
// handed on) for broken XML and for a file beyond the reader's bounds:
// elements nested over 256 deep, a term, note or token over 1 MiB, a
// concept holding over 16 MiB or giving over 10,000 entries or 64 MiB.
// Only a regular file is read, opened without waiting and checked on the
// descriptor: CannotOpen with errno set (EINVAL for anything else).
// ReadError with ECANCELED once the sink has Stopped.
LoadStatus ReadTbxFile(const std::string& name, const TbxOptions& options, EntrySink& sink,
                       std::string& error);
// The same on text in memory.
LoadStatus ReadTbxBytes(std::string_view bytes, const TbxOptions& options, EntrySink& sink,
                        std::string& error);
// Searches a TBX file as SearchEntryStream searches a reader's entries:
// each pass of the search reads the file again. reason as error above.
LoadStatus SearchTbxFile(const std::string& name, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason);
// The same from an open file read once (standard input, a pipe): the first
// pass reads it as it comes, keeping a copy (a scratch file, or memory
// where none can be made) only when a regular search may need its shorter
// texts.
LoadStatus SearchTbxFile(std::FILE* file, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason);

// Text of a whole file put into table's form by the rules above.
void ParseGlossaryBytes(std::string_view bytes, GlossaryFormat format, EntryTable& table,
                        FileEncoding encoding = FileEncoding::Detect);

} // namespace glossik
