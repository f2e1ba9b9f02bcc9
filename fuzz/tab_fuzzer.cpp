// Fuzzes the tab-separated reader: its entries against a reader of its own
// that shares nothing with the core, and its three searches (the table, the
// text where it lies, the file read from disk) against each other. Input as
// GlossaryFuzz.h says.

#include "GlossaryFuzz.h"

using namespace glossik;
using namespace glossik::fuzz;

namespace {

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One entry a line of two or more fields with a first one, "#" lines not;
// a zero byte ends a field's text.
std::vector<Entry> Model(std::string_view text)
{
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string_view> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        for (std::string_view& field : fields)
            field = Trim(field.substr(0, field.find('\0')));
        if (fields.size() < 2 || fields[0].empty())
            continue;
        entries.push_back({std::string(fields[0]), std::string(fields[1]),
                           std::string(fields.size() > 2 ? fields[2] : std::string_view())});
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in;
    if (!Split(data, size, in))
        return 0;
    EntryTable table;
    const std::vector<Entry> parsed = ReadAndCheck(in, GlossaryFormat::Tab, table);

    // The text as the file reader hands it on: a leading byte that could
    // be a mark, and what a Ctrl-Z ends, are the loader's business.
    const auto lead = in.glossary.empty() ? 0 : static_cast<unsigned char>(in.glossary[0]);
    if (lead == 0xEF || lead == 0xFE || lead == 0xFF)
        return 0;
    const std::string_view text = in.glossary.substr(0, in.glossary.find('\x1A'));
    Entries direct;
    ParseTabText(text, direct);
    Require(direct.all == parsed);
    // Line ends other than LF are left to the readers' own tests.
    if (text.find('\r') == std::string_view::npos)
        Require(Model(text) == parsed);
    for (const std::int32_t mode : {in.mode, in.mode != 0 ? 0 : 1}) {
        std::string fromTable;
        const Hits expected = FromTable(table, in.text, mode, fromTable);
        SearchState state = StateFor(in.text, mode);
        Hits hits;
        SearchTabText(text, TextEncoding::Cp932, state, Collect(hits));
        Require(hits == expected && state.SearchText == fromTable &&
                state.HitCount == static_cast<int64_t>(hits.size()));
    }
    return 0;
}
