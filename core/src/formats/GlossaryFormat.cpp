// Which form a glossary file is in: its name proposes one, its first bytes
// confirm it, and content that contradicts the name wins.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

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

// The head as UTF-8 or single-byte text, without a byte-order mark.
std::string HeadText(std::string_view head)
{
    if (head.size() >= 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'))) {
        std::string text;
        detail::Utf16ToUtf8 convert(head[0] == '\xFE');
        convert.Feed(head.data() + 2, head.size() - 2, text);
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

} // namespace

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
    return GlossaryFormat::Plain;
}

GlossaryFormat ConfirmFormat(GlossaryFormat byName, std::string_view head)
{
    const std::string text = HeadText(head);
    if (LooksLikeTbx(text))
        return GlossaryFormat::Tbx;
    const std::string_view line = FirstLine(text);
    switch (byName) {
    case GlossaryFormat::Detect:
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
    const GlossaryFormat byName = FormatFromName(name);
    const int saved = errno;
    // Only a regular file is looked into: opening a FIFO would take the
    // writer's bytes from the search that follows, or leave it waiting.
    platform::FileStatus st;
    if (!platform::StatusOfName(name, st) || st.type != platform::FileType::Regular) {
        errno = saved;
        return {byName, false};
    }
    detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
    if (!file) {
        errno = saved;
        return {byName, false};
    }
    std::string head(4096, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const std::int64_t n = platform::ReadSome(file.get(), head.data() + got, head.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    errno = saved;
    const GlossaryFormat format = ConfirmFormat(byName, head);
    return {format, format == GlossaryFormat::Tab && OpensAsUtx(HeadText(head))};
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
    else
        return false;
    return true;
}

} // namespace glossik
