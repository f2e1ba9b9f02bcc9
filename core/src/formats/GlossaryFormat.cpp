// Which form a glossary file is in: its name proposes one, its first bytes
// confirm it, and content that contradicts the name wins.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "encoding/EncodingDecision.h"
#include "encoding/Utf16ToUtf8.h"
#include "platform/Files.h"
#include "source/TermFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>

namespace glossik {
namespace {

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The head as UTF-8 or single-byte text, without a byte-order mark; UTF-16
// with a mark or without one.
std::string HeadText(std::string_view head)
{
    detail::EncodingDecision decision;
    if (detail::DecideByMark(head, FileEncoding::Detect, false, decision) == FileEncoding::Utf16) {
        std::string text;
        detail::Utf16ToUtf8 convert(decision.bigEndian);
        convert.Feed(head.data() + decision.mark, head.size() - decision.mark, text);
        return text;
    }
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    return std::string(head);
}

bool LooksLikeTbx(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text[start] != '<')
        return false;
    const std::string lower = LowerAscii(text);
    return lower.find("<martif") != std::string::npos || lower.find("<tbx") != std::string::npos;
}

std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The comment a tab-separated glossary opens with names its form.
bool OpensAsTabGlossary(std::string_view text)
{
    const std::string line = LowerAscii(FirstLine(text));
    return !line.empty() && line[0] == '#' &&
           (line.find("tab-separated") != std::string::npos ||
            line.find("tab separated") != std::string::npos);
}

// Universal Terminology eXchange: tab-separated, under a "#UTX" header.
bool OpensAsUtx(std::string_view text)
{
    return LowerAscii(FirstLine(text).substr(0, 4)) == "#utx";
}

// The whole lines of the head, the last one (perhaps cut) left out when
// the head does not end at a line end.
template <class F> void ForEachWholeLine(std::string_view text, F&& take)
{
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return;
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        take(line);
        at = end + 1;
    }
}

bool HoldsTab(std::string_view text)
{
    return text.find('\t') != std::string_view::npos;
}

// Whether a text read as the term file would lose what its tabs say: every
// line that is not a "#" comment has a tab, and some line a third field or
// a blank inside a field, which the term file would split into entries of
// their own.
bool ReadsAsTabSeparated(std::string_view text)
{
    bool lines = false, every = true, differs = false;
    ForEachWholeLine(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#')
            return;
        lines = true;
        if (!HoldsTab(line)) {
            every = false;
            return;
        }
        std::size_t tabs = 0, from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            std::string_view field =
                line.substr(from, tab == std::string_view::npos ? tab : tab - from);
            const std::size_t first = field.find_first_not_of(' ');
            const std::size_t last = field.find_last_not_of(' ');
            if (first != std::string_view::npos &&
                field.substr(first, last - first + 1).find(' ') != std::string_view::npos)
                differs = true;
            if (tab == std::string_view::npos)
                break;
            ++tabs;
            from = tab + 1;
        }
        differs = differs || tabs >= 2;
    });
    return lines && every && differs;
}

// Content with no name to propose a form (standard input): CSV when at
// least two whole lines, none with a tab, each hold the same number of
// commas (or of semicolons), one or more, outside quotes. A term file's
// lines seldom do: glosses hold commas here and there.
bool ReadsAsCsv(std::string_view text)
{
    for (const char delimiter : {',', ';'}) {
        std::size_t lines = 0, count = 0;
        bool steady = true;
        ForEachWholeLine(text, [&](std::string_view line) {
            if (line.empty() || !steady)
                return;
            std::size_t n = 0;
            bool quoted = false;
            for (const char c : line) {
                quoted = c == '"' ? !quoted : quoted;
                n += !quoted && c == delimiter;
            }
            steady = n > 0 && !HoldsTab(line) && (lines == 0 || n == count);
            count = n;
            ++lines;
        });
        if (steady && lines >= 2)
            return true;
    }
    return false;
}

std::uint32_t Little(std::string_view bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int k = width - 1; k >= 0; --k)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return value;
}

// Whether a zip archive's member names, where the bytes show them, include
// one under prefix: local headers (signature, the name's length at 26, the
// name at 30) in the head, the central directory (the length at 28, the
// name at 46) in the tail.
bool NamesMember(std::string_view bytes, std::string_view signature, std::size_t lengthAt,
                 std::size_t nameAt, std::string_view prefix)
{
    for (std::size_t at = bytes.find(signature); at != std::string_view::npos;
         at = bytes.find(signature, at + 1)) {
        if (at + nameAt > bytes.size())
            break;
        const std::size_t length = Little(bytes, at + lengthAt, 2);
        if (bytes.substr(at + nameAt, std::min(length, prefix.size())) == prefix &&
            length >= prefix.size())
            return true;
    }
    return false;
}

bool IsZip(std::string_view head)
{
    return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06") ||
           head.starts_with("PK\x07\x08");
}

// An Office Open XML workbook, the one place it is recognised: a zip
// archive whose first members are a workbook's ([Content_Types].xml, parts
// under xl/), or whose central directory at its end names parts under xl/.
bool IsXlsxWorkbook(std::string_view head, std::string_view tail)
{
    return IsZip(head) && (NamesMember(head, "PK\x03\x04", 26, 30, "xl/") ||
                           NamesMember(head, "PK\x03\x04", 26, 30, "[Content_Types].xml") ||
                           NamesMember(tail, "PK\x01\x02", 28, 46, "xl/"));
}

// Bytes no text holds: C0 controls other than the blanks, Ctrl-Z and ESC,
// and zero bytes, one in sixteen of the head or more. Runs of eight zeros
// or more are left out of the count, as a hole or padding: a term file may
// hold them, and they are read as one separator.
bool LooksBinary(std::string_view head)
{
    std::size_t counted = 0, odd = 0;
    for (std::size_t i = 0; i < head.size();) {
        if (head[i] == '\0') {
            std::size_t run = 1;
            while (i + run < head.size() && head[i + run] == '\0')
                ++run;
            if (run < 8) {
                counted += run;
                odd += run;
            }
            i += run;
            continue;
        }
        const auto b = static_cast<unsigned char>(head[i++]);
        ++counted;
        odd += b < 0x20 && !(b >= 0x09 && b <= 0x0D) && b != 0x1A && b != 0x1B;
    }
    return odd >= 4 && 16 * odd >= counted;
}

} // namespace

const char* ForeignContentName(ForeignContent content)
{
    switch (content) {
    case ForeignContent::None:
        break;
    case ForeignContent::XlsxWorkbook:
        return "an XLSX workbook";
    case ForeignContent::ZipFile:
        return "a zip file";
    case ForeignContent::BinaryData:
        return "binary data";
    }
    return "";
}

std::string ForeignContentReason(ForeignContent content)
{
    return std::string("it looks like ") + ForeignContentName(content) +
           ", which is no glossary form read here";
}

ForeignContent ForeignContentOf(std::string_view head, std::string_view tail)
{
    if (IsXlsxWorkbook(head, tail))
        return ForeignContent::XlsxWorkbook;
    if (IsZip(head))
        return ForeignContent::ZipFile;
    // UTF-16, marked or not, has zero bytes beside its ASCII.
    detail::EncodingDecision decision;
    if (detail::DecideByMark(head, FileEncoding::Detect, false, decision) != FileEncoding::Utf16 &&
        LooksBinary(head))
        return ForeignContent::BinaryData;
    return ForeignContent::None;
}

GlossaryFormat FormatFromName(std::string_view name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return GlossaryFormat::Plain;
    const std::string extension = LowerAscii(base.substr(dot + 1));
    if (extension == "tsv" || extension == "tab" || extension == "utf8" || extension == "utx")
        return GlossaryFormat::Tab;
    if (extension == "csv")
        return GlossaryFormat::Csv;
    if (extension == "tbx")
        return GlossaryFormat::Tbx;
    if (extension == "xlsx")
        return GlossaryFormat::Xlsx;
    return GlossaryFormat::Plain;
}

GlossaryFormat ConfirmFormat(GlossaryFormat byName, std::string_view head)
{
    if (IsXlsxWorkbook(head, {}))
        return GlossaryFormat::Xlsx;
    const std::string text = HeadText(head);
    if (LooksLikeTbx(text))
        return GlossaryFormat::Tbx;
    const std::string_view line = FirstLine(text);
    switch (byName) {
    case GlossaryFormat::Detect:
        if (!OpensAsTabGlossary(text) && !OpensAsUtx(text) && !ReadsAsTabSeparated(text) &&
            ReadsAsCsv(text))
            return GlossaryFormat::Csv;
        [[fallthrough]];
    case GlossaryFormat::Plain:
        return OpensAsTabGlossary(text) || OpensAsUtx(text) || ReadsAsTabSeparated(text)
                   ? GlossaryFormat::Tab
                   : GlossaryFormat::Plain;
    case GlossaryFormat::Csv:
        return line.find('\t') != std::string_view::npos && line.find(',') == std::string_view::npos
                   ? GlossaryFormat::Tab
                   : GlossaryFormat::Csv;
    case GlossaryFormat::Tbx:
        if (line.find('\t') != std::string_view::npos)
            return GlossaryFormat::Tab;
        return line.find(',') != std::string_view::npos ? GlossaryFormat::Csv
                                                        : GlossaryFormat::Plain;
    case GlossaryFormat::Xlsx:
        return byName; // its reader says what else it is
    case GlossaryFormat::Tab:
        // Debian's dictionaries ship UTF-8 term files named .utf8: with no
        // tab in sight the name was wrong.
        return HoldsTab(text) || text.empty() || OpensAsUtx(text) ? GlossaryFormat::Tab
                                                                  : GlossaryFormat::Plain;
    }
    return byName;
}

GlossaryFormat FormatOfFile(const std::string& name)
{
    return FormOfFile(name).format;
}

FileForm FormOfFile(const std::string& name)
{
    // A name without an extension proposes nothing: the content decides, as
    // for standard input.
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    const bool bare = dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
                      dot == (slash == std::string::npos ? 0 : slash + 1);
    const GlossaryFormat byName = bare ? GlossaryFormat::Detect : FormatFromName(name);
    const int saved = errno;
    // Only a regular file is looked into: opening a FIFO would take the
    // writer's bytes from the search that follows, or leave it waiting.
    const FileForm unseen{bare ? GlossaryFormat::Plain : byName};
    platform::FileStatus st;
    if (!platform::StatusOfName(name, st) || st.type != platform::FileType::Regular) {
        errno = saved;
        return unseen;
    }
    detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
    if (!file) {
        errno = saved;
        return unseen;
    }
    const FileForm form = FormOfOpenFile(file.get(), byName);
    errno = saved;
    return form;
}

FileForm FormOfBytes(std::string_view head)
{
    head = head.substr(0, kFormatHead);
    const GlossaryFormat format = ConfirmFormat(GlossaryFormat::Detect, head);
    return {format, format == GlossaryFormat::Tab && OpensAsUtx(HeadText(head)),
            ForeignContentOf(head)};
}

FileForm FormOfOpenFile(int fd, GlossaryFormat byName)
{
    const std::int64_t at = std::max<std::int64_t>(platform::CurrentOffset(fd), 0);
    const auto read = [fd](std::int64_t offset, std::size_t size) {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const std::int64_t n = platform::ReadAt(fd, bytes.data() + got, size - got,
                                                    offset + static_cast<std::int64_t>(got));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    };
    const std::string head = read(at, kFormatHead);
    std::string tail;
    // A zip archive names its members again at its end.
    platform::FileStatus st;
    if (IsZip(head) && platform::StatusOf(fd, st) &&
        st.size > at + static_cast<std::int64_t>(2 * kZipTail))
        tail = read(st.size - static_cast<std::int64_t>(kZipTail), kZipTail);
    const ForeignContent foreign = ForeignContentOf(head, tail);
    const GlossaryFormat format = foreign == ForeignContent::XlsxWorkbook
                                      ? GlossaryFormat::Xlsx
                                      : ConfirmFormat(byName, head);
    return {format, format == GlossaryFormat::Tab && OpensAsUtx(HeadText(head)), foreign};
}

bool ParseFormatName(std::string_view name, GlossaryFormat& format)
{
    const std::string lower = LowerAscii(name);
    if (lower == "auto")
        format = GlossaryFormat::Detect;
    else if (lower == "plain" || lower == "txt")
        format = GlossaryFormat::Plain;
    else if (lower == "tab" || lower == "tsv")
        format = GlossaryFormat::Tab;
    else if (lower == "csv")
        format = GlossaryFormat::Csv;
    else if (lower == "tbx")
        format = GlossaryFormat::Tbx;
    else if (lower == "xlsx")
        format = GlossaryFormat::Xlsx;
    else
        return false;
    return true;
}

} // namespace glossik
