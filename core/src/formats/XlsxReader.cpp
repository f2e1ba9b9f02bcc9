// The parts of a workbook read, each streamed through expat from its zip
// member: the workbook (which sheet is first), its relationships (where that
// sheet lies), the shared strings, then the sheet itself, row by row.

#include "formats/XlsxReader.h"

#include "formats/RecordEntries.h"
#include "formats/XmlGuards.h"
#include "formats/ZipArchive.h"
#include "platform/Files.h"
#include "source/TermFile.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace glossik {
namespace detail {
namespace {

// Turns the first sheet of an XLSX workbook into glossary entries for an EntrySink. ReadXlsxFile
// opens the file and ReadXlsx runs FirstSheet, ReadSharedStrings and ReadSheet in that order over
// one ZipArchive. Each of them fills a PartHandlers with lambdas over its own locals and passes it
// to ReadPart, which runs a fresh PartReader over the member. A lambda turns a part down by
// throwing Refusal, which PartReader::Read reports as false with a reason; other exceptions are
// rethrown to the caller once expat has returned.
constexpr char kNameSeparator = ' ';
// Also how often a stop is noticed, since Read asks the sink once per piece. It is passed to expat
// as an int, so it must fit in one.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// The parser is created with kNameSeparator, so expat reports a namespaced name as the URI, a
// blank and the local name. Cutting at the last blank makes "uri row" into "row"; a name in no
// namespace has no blank and is returned whole.
std::string_view LocalName(std::string_view full)
{
    const std::size_t cut = full.rfind(kNameSeparator);
    return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

// An attribute by its local name, whatever its namespace.
const XML_Char* Attribute(const XML_Char** attributes, std::string_view local)
{
    // Expat's array alternates names and values and ends with a null name, hence the step of two.
    for (const XML_Char** a = attributes; *a; a += 2)
        if (LocalName(a[0]) == local)
            return a[1];
    return nullptr;
}

// What a part's reader is told; a handler that throws (a refusal, no
// memory) ends the part's read with the reason.
struct PartHandlers {
    // Names arrive already cut to their local part. An empty function is skipped, and the
    // attributes live only as long as the call.
    std::function<void(std::string_view name, const XML_Char** attributes)> start;
    std::function<void(std::string_view name)> end;
    // Expat may split one run of text over several calls, so a handler has to append, not assign.
    std::function<void(std::string_view text)> text;
};

// Thrown by handlers for content they will not take. Guarded catches it apart from other
// exceptions, so it becomes an error text and does not leave Read as an exception.
struct Refusal {
    std::string reason;
};

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// One part through expat: no DTD, no entity, no token beyond its bound.
class PartReader {
public:
    // The handlers are kept by reference and must outlive the reader. Naming UTF-8 here overrides
    // the encoding a part declares.
    PartReader(const PartHandlers& handlers, EntrySink& sink)
        : handlers_(handlers), sink_(sink), parser_(XML_ParserCreateNS("UTF-8", kNameSeparator))
    {
        if (!parser_)
            throw std::bad_alloc();
        XML_Parser p = parser_.get();
        // Expat keeps this pointer for its callbacks, so the reader must not move once it is
        // built.
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &PartReader::OnStart, &PartReader::OnEnd);
        XML_SetCharacterDataHandler(p, &PartReader::OnText);
        // Comments, processing instructions and other markup with no handler of their own arrive
        // here, so that they too advance seen_. The Expand form leaves the expansion of internal
        // entities as it was.
        XML_SetDefaultHandlerExpand(p, &PartReader::OnOther);
        GuardXml(p, &PartReader::OnEntity, XlsxLimits::kToken);
    }

    // Feeds the member to expat until it gives no more bytes. False means error holds the reason;
    // entries a handler passed to the sink before that are not taken back.
    bool Read(ZipArchive::Member& member, std::string& error)
    {
        XML_Parser p = parser_.get();
        std::uint64_t fed = 0;
        for (;;) {
            if (sink_.Stopped()) {
                errno = ECANCELED;
                error = std::strerror(errno);
                return false;
            }
            // Expat lends its own buffer, so the member's bytes are written straight into it and
            // not copied a second time.
            void* buffer = XML_GetBuffer(p, static_cast<int>(kPiece));
            if (!buffer)
                throw std::bad_alloc();
            const std::int64_t got = member.Read(static_cast<char*>(buffer), kPiece, error);
            if (got < 0)
                return false;
            // The empty piece is still parsed, marked as the last: that is when expat reports a
            // document that ends with elements open.
            const bool last = got == 0;
            const XML_Status status = XML_ParseBuffer(p, static_cast<int>(got), last);
            // Both outcomes are looked at before status, because a stopped parser also returns an
            // error, and its generic "aborted" text would hide the real reason.
            if (failure_)
                std::rethrow_exception(failure_);
            if (!refusal_.empty()) {
                error = refusal_;
                return false;
            }
            if (status != XML_STATUS_OK) {
                error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " (line " +
                        std::to_string(XML_GetCurrentLineNumber(p)) + ")";
                return false;
            }
            fed += static_cast<std::uint64_t>(got);
            // fed - seen_ is what expat holds without having reported an event for it. With the 1
            // MiB bound of the message, a token starting on a piece boundary passes after 16
            // pieces (1,048,576 bytes) and is refused after the 17th (1,114,112) if still
            // unfinished.
            if (fed - seen_ > XlsxLimits::kToken) {
                error = "a piece of markup longer than 1 MiB";
                return false;
            }
            if (last)
                return true;
        }
    }

private:
    // Every callback runs through here, since a C++ exception must not unwind through expat's C
    // frames. It is stored, the parser is stopped for good, and Read picks it up after
    // XML_ParseBuffer returns.
    template <class Step> static void Guarded(void* self, Step&& step)
    {
        auto* reader = static_cast<PartReader*>(self);
        // Expat can still deliver a callback or so after XML_StopParser; these are dropped so that
        // the first reason stands.
        if (reader->failure_ || !reader->refusal_.empty())
            return;
        try {
            // Index plus length is the offset just past the current event. It is recorded before
            // the step runs, and a negative index, meaning no position is known, leaves seen_
            // alone.
            const XML_Index at = XML_GetCurrentByteIndex(reader->parser_.get());
            if (at >= 0)
                reader->seen_ =
                    static_cast<std::uint64_t>(at) +
                    static_cast<std::uint64_t>(XML_GetCurrentByteCount(reader->parser_.get()));
            step(*reader);
        } catch (const Refusal& refusal) {
            reader->refusal_ = refusal.reason;
            XML_StopParser(reader->parser_.get(), XML_FALSE);
        } catch (...) {
            reader->failure_ = std::current_exception();
            XML_StopParser(reader->parser_.get(), XML_FALSE);
        }
    }
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        Guarded(self, [&](PartReader& r) {
            if (r.handlers_.start)
                r.handlers_.start(LocalName(name), attributes);
        });
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name)
    {
        Guarded(self, [&](PartReader& r) {
            if (r.handlers_.end)
                r.handlers_.end(LocalName(name));
        });
    }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        Guarded(self, [&](PartReader& r) {
            if (r.handlers_.text)
                r.handlers_.text(std::string_view(text, static_cast<std::size_t>(length)));
        });
    }
    static void XMLCALL OnOther(void* self, const XML_Char*, int)
    {
        // The empty step is enough: Guarded itself moves seen_ forward, so a long stretch of many
        // small comments does not count as one long token.
        Guarded(self, [](PartReader&) {});
    }
    static void XMLCALL OnEntity(void* self, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        Guarded(self, [](PartReader&) { throw Refusal{"a part declares an entity"}; });
    }

    const PartHandlers& handlers_;
    EntrySink& sink_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    std::string refusal_;
    std::exception_ptr failure_;
    std::uint64_t seen_ = 0;
};

// A part by name: false with error set when it cannot be read through;
// absent is told apart (found false, no error) for the optional parts.
bool ReadPart(ZipArchive& archive, std::string_view name, const PartHandlers& handlers,
              EntrySink& sink, std::string& error, bool* found = nullptr)
{
    // Passing found marks the part as optional: if absent, the result is true and *found is false.
    // Without it, absence is an error. A part that exists but fails to read gives false either
    // way.
    const std::int64_t index = archive.Find(name);
    if (found)
        *found = index >= 0;
    if (index < 0) {
        if (!found)
            error = "no '" + std::string(name) + "' in the workbook";
        return found != nullptr;
    }
    std::unique_ptr<ZipArchive::Member> member;
    if (!archive.OpenMember(index, member, error))
        return false;
    if (!PartReader(handlers, sink).Read(*member, error)) {
        error = "'" + std::string(name) + "': " + error;
        return false;
    }
    return true;
}

// The first sheet's part: the workbook names it, its relationships say
// where it lies; the usual place when either is missing.
std::string FirstSheet(ZipArchive& archive, EntrySink& sink)
{
    std::string id;
    PartHandlers workbook;
    workbook.start = [&](std::string_view name, const XML_Char** attributes) {
        // Only the first sheet element with an id counts, in the order the workbook lists them.
        // The comparison is exact, so a sheetId attribute is not mistaken for the relationship's
        // id.
        if (name == "sheet" && id.empty())
            if (const XML_Char* rid = Attribute(attributes, "id"))
                id = rid;
    };
    std::string error, target;
    bool found = false;
    // Errors from both reads stay in a local and are dropped: whatever goes wrong here leads to
    // the usual path, and ReadSheet reports it if nothing lies there.
    if (ReadPart(archive, "xl/workbook.xml", workbook, sink, error, &found) && !id.empty()) {
        PartHandlers relations;
        relations.start = [&](std::string_view name, const XML_Char** attributes) {
            const XML_Char* rid = Attribute(attributes, "Id");
            const XML_Char* to = Attribute(attributes, "Target");
            if (name == "Relationship" && rid && to && id == rid && target.empty())
                target = to;
        };
        ReadPart(archive, "xl/_rels/workbook.xml.rels", relations, sink, error, &found);
    }
    // Zip members are looked up by plain name and nothing here resolves "..", so such a target
    // falls back to the usual path.
    if (target.empty() || target.find("..") != std::string::npos)
        return "xl/worksheets/sheet1.xml";
    // Targets are relative to xl/ unless they start with a slash: "worksheets/sheet2.xml" and
    // "/xl/worksheets/sheet2.xml" both give "xl/worksheets/sheet2.xml".
    return target.front() == '/' ? target.substr(1) : "xl/" + target;
}

void Append(std::string& to, std::string_view text, std::size_t bound, const char* what)
{
    // Checked against the running total before anything is added, since one value can come in many
    // calls. Exactly bound bytes still pass.
    if (to.size() + text.size() > bound)
        throw Refusal{what};
    to.append(text);
}

// The shared strings: each <si>'s text runs, its phonetic guides (<rPh>,
// the readings Japanese workbooks keep) left out.
bool ReadSharedStrings(ZipArchive& archive, std::vector<std::string>& strings, EntrySink& sink,
                       std::string& error)
{
    std::size_t held = 0;
    // A depth, raised and lowered by <rPh>, so that a <t> inside a guide is told from one holding
    // the string's own text.
    int phonetic = 0;
    bool inText = false;
    std::string current;
    PartHandlers handlers;
    handlers.start = [&](std::string_view name, const XML_Char**) {
        if (name == "si")
            current.clear();
        else if (name == "rPh")
            ++phonetic;
        else if (name == "t")
            inText = phonetic == 0;
    };
    handlers.end = [&](std::string_view name) {
        if (name == "t") {
            inText = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "si") {
            held += current.size();
            if (held > XlsxLimits::kSharedText)
                throw Refusal{"its shared strings hold more than 64 MiB of text, more than a "
                              "glossary's sheet needs; save the sheet as CSV"};
            if (strings.size() == XlsxLimits::kSharedStrings)
                throw Refusal{"more than 4,194,304 shared strings"};
            // A cell refers to a string by its position, so an empty <si> is stored as well;
            // skipping it would shift every later index. Several runs in one <si> have by now
            // joined in current: "Tok" and "yo" give "Tokyo".
            strings.push_back(current);
        }
    };
    handlers.text = [&](std::string_view text) {
        if (inText)
            Append(current, text, XlsxLimits::kCellText, "a cell longer than 1 MiB");
    };
    bool found = false;
    // A workbook without this part is read on with no strings, and its shared cells then come out
    // empty.
    return ReadPart(archive, "xl/sharedStrings.xml", handlers, sink, error, &found);
}

// "BC12" to its column, 54; -1 when it names none.
long ColumnOf(std::string_view reference)
{
    // Base 26 with digits 1 to 26: B gives 2, C gives 2 * 26 + 3 = 55, less one is 54. The bound
    // is tested at each letter, so a long run of letters cannot overflow. What follows the letters
    // is not looked at.
    long column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
        column = column * 26 + (reference[i] - 'A' + 1);
        if (column > static_cast<long>(XlsxLimits::kColumns))
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

bool ReadSheet(ZipArchive& archive, const std::string& part,
               const std::vector<std::string>& strings, EntrySink& sink, std::string& error)
{
    enum class Kind { Number, Shared, Inline, Text, Boolean };
    // Kept from row to row to reuse the strings' memory, so it may hold older values; only the
    // first count cells belong to the current row.
    std::vector<std::string> cells;
    std::size_t count = 0, rowBytes = 0;
    std::size_t column = 0;
    Kind kind = Kind::Number;
    std::string value;
    bool inValue = false;
    int phonetic = 0;
    RecordEntries entries;
    RecordCell cell; // a view of cells[i] while the row is handed on
    PartHandlers handlers;
    handlers.start = [&](std::string_view name, const XML_Char** attributes) {
        if (name == "row") {
            count = 0;
            rowBytes = 0;
            column = 0;
        } else if (name == "c") {
            // The reference is optional: a cell without one takes the column after the cell before
            // it, which the end of <c> has set.
            if (const XML_Char* r = Attribute(attributes, "r")) {
                const long at = ColumnOf(r);
                if (at < 0)
                    throw Refusal{"a cell beyond column XFD, or of no column: '" +
                                  std::string(r).substr(0, 20) + "'"};
                column = static_cast<std::size_t>(at);
            }
            if (column >= XlsxLimits::kColumns)
                throw Refusal{"a row of more than 16,384 cells"};
            const XML_Char* t = Attribute(attributes, "t");
            const std::string_view type = t ? t : "n";
            kind = type == "s"                    ? Kind::Shared
                   : type == "inlineStr"          ? Kind::Inline
                   : type == "b"                  ? Kind::Boolean
                   : type == "str" || type == "e" ? Kind::Text
                                                  : Kind::Number;
            value.clear();
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "v") {
            // Text outside the wanted element, such as a formula in <f>, is dropped because
            // inValue stays false. Inline cells take their text from <t>, other kinds from <v>.
            inValue = kind != Kind::Inline;
        } else if (name == "t") {
            inValue = kind == Kind::Inline && phonetic == 0;
        }
    };
    handlers.end = [&](std::string_view name) {
        if (name == "v" || name == "t") {
            inValue = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "c") {
            std::string_view shown = value;
            if (kind == Kind::Shared) {
                // An index of no string is an empty cell, as a broken
                // reference is in the program that wrote it.
                char* end = nullptr;
                // The whole value must parse. A "-1" wraps to a huge number and fails the size
                // test like any index past the end.
                const unsigned long index = std::strtoul(value.c_str(), &end, 10);
                shown = !value.empty() && *end == '\0' && index < strings.size()
                            ? std::string_view(strings[index])
                            : std::string_view();
            } else if (kind == Kind::Boolean) {
                shown = value == "1" ? "TRUE" : value == "0" ? "FALSE" : shown;
            }
            // Counts the text shown, not the index stored, so one large shared string repeated
            // across a row is held to the bound too.
            rowBytes += shown.size();
            if (rowBytes > XlsxLimits::kRowText)
                throw Refusal{"a row holding more than 16 MiB"};
            // With cells only at A and C, A sets count to 1; C then has column 2, cells grows to
            // 3, the old value of B is cleared and count becomes 3. Cells that come out of order
            // never lower count.
            if (cells.size() <= column)
                cells.resize(column + 1);
            // Cells skipped before this one are empty.
            for (std::size_t i = count; i < column; ++i)
                cells[i].clear();
            cells[column].assign(shown);
            count = std::max(count, column + 1);
            ++column;
        } else if (name == "row") {
            // A row of no values (a blank line above the header, cells
            // with only a format) is no record: the header may follow it.
            if (std::any_of(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(count),
                            [](const std::string& cell) { return !cell.empty(); })) {
                // Empty cells are handed on as well, so that each value keeps its column's
                // position within the record.
                for (std::size_t i = 0; i < count; ++i) {
                    cell.Clear();
                    cell.Append(cells[i]);
                    entries.Take(cell);
                }
                entries.End(sink);
            }
        }
    };
    handlers.text = [&](std::string_view text) {
        if (inValue)
            Append(value, text, XlsxLimits::kCellText, "a cell longer than 1 MiB");
    };
    return ReadPart(archive, part, handlers, sink, error);
}

} // namespace

// The shared strings are read in full before the sheet, whose cells look them up by index. On
// ReadError, rows already handed to the sink stay there.
LoadStatus ReadXlsx(int fd, EntrySink& sink, std::string& error)
{
    ZipArchive archive;
    if (!archive.Open(fd, error))
        return LoadStatus::ReadError;
    const std::string sheet = FirstSheet(archive, sink);
    std::vector<std::string> strings;
    if (!ReadSharedStrings(archive, strings, sink, error) ||
        !ReadSheet(archive, sheet, strings, sink, error)) {
        error = "the workbook: " + error;
        return LoadStatus::ReadError;
    }
    return LoadStatus::Loaded;
}

} // namespace detail

// XlsxMissing.cpp defines the same functions for a build without a zip library and answers false
// here, so a build links one of the two.
bool XlsxReadable()
{
    return true;
}

LoadStatus ReadXlsxFile(const std::string& name, EntrySink& sink, std::string& error)
{
    // Cleared first so that an errno left by an earlier call is not taken for the reason of a
    // CannotOpen.
    errno = 0;
    const detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
    if (!file)
        return LoadStatus::CannotOpen;
    // The handle is a local, so the descriptor outlasts the whole read.
    return detail::ReadXlsx(file.get(), sink, error);
}

} // namespace glossik
