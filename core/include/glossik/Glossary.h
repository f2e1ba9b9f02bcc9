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
// One entry searched where its reader holds it, as ScanEntries would.
void ScanLongEntry(
    std::string_view first, std::string_view second, std::string_view comment, const Pass&,
    SearchState&,
    const std::function<void(int64_t, std::string_view, std::string_view, std::string_view)>&);
} // namespace detail

enum class GlossaryFormat {
    Detect, // from the name's extension, confirmed by the content
    Plain,  // the term file: blank-separated field pairs
    Tab,    // tab-separated: source, target, comment; "#" lines are comments
    Csv,    // comma-separated with quotes, an optional header row
    Tbx,    // TBX, versions 2 and 3
    Xlsx,   // an XLSX workbook's first sheet, read as CSV is
};

// Content that no form reads, named in the message that refuses it: a zip
// archive with parts under xl/, any other zip archive, and zero bytes and
// controls that no text (UTF-16 aside) holds.
enum class ForeignContent { None, XlsxWorkbook, ZipFile, BinaryData };
// "an XLSX workbook", "a zip file", "binary data"; empty for None.
const char* ForeignContentName(ForeignContent content);
// The reason a glossary of such content is not read, for its message.
std::string ForeignContentReason(ForeignContent content);
// What head, a glossary's first bytes, shows; tail is a zip archive's last
// bytes, where it names its members again.
ForeignContent ForeignContentOf(std::string_view head, std::string_view tail = {});

// A file's form: what its name suggests, confirmed by its first 4 KiB; a
// file that cannot be read is taken by its name (its load reports why).
GlossaryFormat FormatOfFile(const std::string& name);
// The same, whether a tab-separated one is UTX (its "#UTX" header), and
// what the content is where no form reads it.
struct FileForm {
    GlossaryFormat format = GlossaryFormat::Plain;
    bool utx = false;
    ForeignContent foreign = ForeignContent::None;
};
FileForm FormOfFile(const std::string& name);
// The form of input with no name (standard input) by its first bytes alone.
FileForm FormOfBytes(std::string_view head);
// The same for a regular file open at fd, from where it stands, which is
// left as it was: byName is what its name, if any, suggests.
FileForm FormOfOpenFile(int fd, GlossaryFormat byName);
// The bytes a form is judged by, and those at the end of a zip archive
// looked at for its member names.
constexpr std::size_t kFormatHead = 4096;
constexpr std::size_t kZipTail = std::size_t{1} << 16;
// "plain", "tab" (or "tsv"), "csv", "tbx", "xlsx", "auto"; false for anything else.
bool ParseFormatName(std::string_view name, GlossaryFormat& format);

// What a search of a glossary's entries hands on for each hit: its row,
// both fields and the comment (empty when there is none). The views hold
// only for the call.
using EntryHitReceiver = std::function<void(int64_t row, std::string_view first,
                                            std::string_view second, std::string_view comment)>;

// For a caller that reads the few hits it shows back from the file (see
// EntryFile): a tab-separated file searched where it lies hands its hits
// here as their places, without their fields, and shares the file in file
// before the first; hits with no place (of bytes in another form, beyond
// a hole, in a copy of the file) still go to the EntryHitReceiver.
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
    // A TBX reader names each language its terms are in, once, as it first
    // meets it.
    virtual void Language(std::string_view /*name*/) {}

protected:
    ~EntrySink() = default;
};

// Entries of a glossary held whole: fields in the table's encoding (code
// page 932 or UTF-8), one after another in one buffer, and a comment each.
class EntryTable final : public EntrySink {
public:
    void Clear(TextEncoding encoding);
    TextEncoding Encoding() const { return terms_ ? terms_->Encoding() : encoding_; }
    // Takes a term file's table as the entries, read where they lie in its
    // text instead of copied (a glossary of millions of terms would be held
    // twice); there are no comments. Until the next Clear, nothing is Added.
    void HoldTerms(std::unique_ptr<TermTable> terms);
    const TermTable* HeldTerms() const { return terms_.get(); }
    void Add(std::string_view first, std::string_view second, std::string_view comment) override;
    // Room for about this many entries and bytes of fields, so that a large
    // file is not copied again and again as the table grows.
    void Reserve(std::size_t entries, std::size_t bytes);
    std::size_t Size() const
    {
        return terms_ ? static_cast<std::size_t>(terms_->EntryCount()) : entries_.size();
    }
    // Bytes of fields held, with a separator after each (a held term
    // table's text, index and entries).
    std::size_t Bytes() const { return terms_ ? terms_->ReservedBytes() : text_.size(); }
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
    std::unique_ptr<const TermTable> terms_;
};

// Reads a glossary's entries into sink, from its start, and says how that
// went; called again for each pass of a search.
using EntryProducer = std::function<LoadStatus(EntrySink& sink)>;

// The searches of these forms and their parsers are in
// glossik/testing/FormSearches.h; the front ends search through
// SearchGlossaries (glossik/GlossarySearch.h).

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

// Whether this build reads XLSX workbooks (the Windows build has no zip
// library to read them with).
bool XlsxReadable();
// Reads an XLSX workbook's first worksheet into sink in UTF-8, as a CSV
// file is read (a header row naming columns or languages, comments): its
// shared strings, inline strings and formulas' last results, an empty cell
// empty. The archive's bounds: at most 10,000 members; a part inflating to
// at most 1 GiB and at most 200 times its packed size beyond 1 MiB; shared
// strings held up to 64 MiB; a cell up to 1 MiB, a row up to 16 MiB and
// 16,384 cells. ReadError with the reason in error beyond them, and for a
// broken or truncated archive; CannotOpen as ReadTbxFile's.
LoadStatus ReadXlsxFile(const std::string& name, EntrySink& sink, std::string& error);

} // namespace glossik
