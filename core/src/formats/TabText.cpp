// The tab-separated glossary: one entry a line, source, target and comment
// between tabs.

#include "formats/TabLine.h"
#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "formats/FieldText.h"
#include "text/LineEnds.h"

namespace glossik {
namespace detail {

bool ReadTabLine(std::string_view line, TabFields& out)
{
    if (line.empty() || line.front() == '#')
        return false;
    // Only the first three fields matter: a line of many thousand tabs
    // costs no more than its bytes.
    std::string_view fields[3];
    std::size_t count = 0;
    std::size_t from = 0;
    while (count < 3) {
        const std::size_t tab = line.find('\t', from);
        fields[count++] = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
        if (tab == std::string_view::npos)
            break;
        from = tab + 1;
    }
    // A zero byte ends a field's text, as in the term file: what follows it
    // (such as the rest of a hole in a sparse file) is no text.
    auto text = [](std::string_view field) { return Trimmed(field.substr(0, field.find('\0'))); };
    out.first = text(fields[0]);
    if (count < 2 || out.first.empty())
        return false;
    out.second = text(fields[1]);
    out.comment = count > 2 ? text(fields[2]) : std::string_view();
    return true;
}

} // namespace detail

void ParseTabText(std::string_view text, EntrySink& sink)
{
    detail::TabFields fields;
    std::size_t at = 0;
    const char lineEnd = detail::EndsLinesWithCrAlone(text) ? '\r' : '\n';
    while (at < text.size()) {
        std::size_t end = text.find(lineEnd, at);
        if (end == std::string_view::npos)
            end = text.size();
        if (detail::ReadTabLine(text.substr(at, end - at), fields))
            sink.Add(fields.first, fields.second, fields.comment);
        at = end + 1;
    }
}

} // namespace glossik
