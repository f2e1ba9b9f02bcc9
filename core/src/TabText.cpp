// The tab-separated glossary: one entry a line, source, target and comment
// between tabs.

#include "glossik/Glossary.h"

#include "FieldText.h"

namespace glossik {

void ParseTabText(std::string_view text, EntryTable& table)
{
    using detail::Trimmed;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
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
        const std::string_view source = Trimmed(fields[0]);
        if (count < 2 || source.empty())
            continue;
        table.Add(source, Trimmed(fields[1]), count > 2 ? Trimmed(fields[2]) : std::string_view());
    }
}

} // namespace glossik
