// Fuzzes the CSV reader: every entry is one trimmed line with a first
// field; the entries written out again as CSV of their own, under a header,
// read back the same; and the table's search agrees with the file's, which
// searches the entries a batch at a time. Input as GlossaryFuzz.h says.

#include "GlossaryFuzz.h"

using namespace glossik;
using namespace glossik::fuzz;

namespace {

void Quoted(std::string& out, std::string_view field)
{
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in;
    if (!Split(data, size, in))
        return 0;
    EntryTable table;
    const std::vector<Entry> parsed = ReadAndCheck(in, GlossaryFormat::Csv, table);
    for (const Entry& e : parsed)
        for (const std::string* field : {&e.first, &e.second, &e.comment})
            Require(field->find_first_of("\r\t") == std::string::npos);

    std::string again = "source,target,comment\n";
    for (const Entry& e : parsed) {
        Quoted(again, e.first);
        again += ',';
        Quoted(again, e.second);
        again += ',';
        Quoted(again, e.comment);
        again += '\n';
    }
    Entries read;
    ParseCsvText(again, read);
    Require(read.all == parsed);
    return 0;
}
