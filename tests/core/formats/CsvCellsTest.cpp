// The CSV reader hands each field on where it stands in the file unless its
// quotes or breaks change it, and the same rows spelt in any CSV way give
// the same entries: what keeps a record of a gigabyte from being copied.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace glossik {
namespace {

// Each field as handed on, and whether it was the text's own bytes.
struct Field {
    std::string text;
    bool inPlace;
    bool operator==(const Field&) const = default;
};

// GoogleTest calls this to print the fields when a comparison fails. Without the cut at 16 bytes,
// one failing case would put a mebibyte of x in the log.
std::ostream& operator<<(std::ostream& out, const Field& f)
{
    // A field of a mebibyte shown by its start and size.
    out << "{" << f.text.substr(0, 16);
    if (f.text.size() > 16)
        out << "... (" << f.text.size() << " bytes)";
    return out << (f.inPlace ? "|in place}" : "|copied}");
}

// Takes the entries from ParseCsvText and notes for each term whether its bytes lie inside the
// parsed text. It holds only a view of that text, so the string must outlive the sink.
class FieldSink final : public EntrySink {
public:
    // This must be the very buffer given to ParseCsvText, not an equal copy: the sink compares
    // addresses, and against a copy no field would count as in place.
    explicit FieldSink(std::string_view text) : text_(text) {}
    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        // Two fields are pushed per entry, so entry n stands at 2n and 2n + 1, while its comment
        // stands at n in the other list. Comments are kept by content only; where they stood is
        // not recorded.
        fields.push_back(Of(first));
        fields.push_back(Of(second));
        comments.emplace_back(comment);
    }
    std::vector<Field> fields;
    std::vector<std::string> comments;

private:
    Field Of(std::string_view field) const
    {
        // The field may point into another buffer, and the built-in <= on pointers to unrelated
        // arrays has no specified result, while std::less_equal gives a total order. In "a,b,c\n"
        // the field b covers offsets 2 to 3 of 6, so it is inside. An empty field has no bytes to
        // place and counts as not in place.
        const bool inside =
            !field.empty() && std::less_equal<>()(text_.data(), field.data()) &&
            std::less_equal<>()(field.data() + field.size(), text_.data() + text_.size());
        return {std::string(field), inside};
    }
    std::string_view text_;
};

TEST(CsvCells, AFieldIsHandedOnWhereItStandsUnlessItsQuotesOrBreaksChangeIt)
{
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<Field> fields;
        std::vector<std::string> comments;
    };
    // Each case pins the copying to the field that needs it: "say ""hi""" must lose two quote
    // characters and so cannot be a view of the text, yet the x beside it must still be one. In
    // the header case note is column 0, target column 1000000 and source column 1000001, so the
    // row c, b, a comes back as a, b with the comment c.
    const std::vector<Case> cases = {
        {"plain fields", "a,b,c\n", {{"a", true}, {"b", true}}, {"c"}},
        {"a field of a mebibyte", "k," + big + "\n", {{"k", true}, {big, true}}, {""}},
        {"quoted fields without a doubled quote",
         "\"a, b\",\"" + big + "\"\n",
         {{"a, b", true}, {big, true}},
         {""}},
        {"blanks around a field trimmed, not copied",
         "  a  ,\tb \n",
         {{"a", true}, {"b", true}},
         {""}},
        {"a doubled quote copies its field only",
         "\"say \"\"hi\"\"\",x\n",
         {{"say \"hi\"", false}, {"x", true}},
         {""}},
        {"a break inside quotes copies its field only",
         "\"one\ntwo\"," + big + "\n",
         {{"one two", false}, {big, true}},
         {""}},
        {"a quote after a quoted part", "\"ab\"cd,e\n", {{"abcd", false}, {"e", true}}, {""}},
        {"columns picked by a header, after a million empty cells",
         "note" + std::string(1000000, ',') + "target,source\nc" + std::string(1000000, ',') +
             "b,a\n",
         {{"a", true}, {"b", true}},
         {"c"}},
        {"the first record kept as an entry when it is no header",
         "k," + big + ",n\nc,d\n",
         {{"k", true}, {big, true}, {"c", true}, {"d", true}},
         {"n", ""}},
    };
    for (const Case& c : cases) {
        // Sink and parser both get c.text through the reference c; a loop copying only one of them
        // would break the address test.
        FieldSink sink(c.text);
        ParseCsvText(c.text, sink);
        EXPECT_EQ(sink.fields, c.fields) << c.what;
        EXPECT_EQ(sink.comments, c.comments) << c.what;
    }
}

// The rows of a glossary, written out plain, every field quoted (a quote
// inside doubled), with CR LF or a CR alone, and with semicolons or tabs.
struct Spelling {
    const char* what;
    char delimiter;
    const char* end;
    bool quoted;
};

// Unquoted cells are written raw, so a cell holding the delimiter would split in two; the caller
// must skip such pairs. Every row gets the line end, the last one too.
std::string Spelt(const std::vector<std::vector<std::string>>& rows, const Spelling& how)
{
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += how.delimiter;
            if (!how.quoted) {
                out += row[i];
                continue;
            }
            out += '"';
            // Quoted, the cell 12" ruler becomes "12"" ruler"; unquoted, its quote stays single.
            for (char c : row[i])
                out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += how.end;
    }
    return out;
}

// Flattens each entry to first|second|comment, so an entry without a comment ends in a bar. The
// strings are copied out because the table ends with this call.
std::vector<std::string> Entries(const std::string& text)
{
    EntryTable table;
    ParseCsvText(text, table);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.Size(); ++i)
        out.push_back(std::string(table.First(i)) + "|" + std::string(table.Second(i)) + "|" +
                      std::string(table.Comment(i)));
    return out;
}

TEST(CsvCells, TheSameRowsSpeltAnyWayGiveTheSameEntries)
{
    using Rows = std::vector<std::vector<std::string>>;
    const std::string many(5000, 'm');
    struct Shape {
        const char* what;
        Rows rows;
        std::vector<std::string> entries;
    };
    // The expected entries fix the column rules. Without a header, cells after the second join
    // into the comment and empty ones drop out: c, d, e, empty, f gives c|d|e / f. A row whose
    // first term is empty, or that ends before the target column, gives no entry, while an empty
    // second term is kept, as in a||c.
    const std::vector<Shape> shapes = {
        {"no header", {{"a", "b"}, {"c", "d", "e", "", "f"}}, {"a|b|", "c|d|e / f"}},
        {"a header by roles",
         {{"comment", "target", "id", "source"}, {"n", "b", "1", "a"}, {"m", "d", "2", "c"}},
         {"a|b|n", "c|d|m"}},
        {"a header naming the source only",
         {{"id", "source", "note", "x"}, {"1", "a", "n", "z"}},
         {"a|1|n"}},
        {"a header naming the target only", {{"ja", "other"}, {"b", "a"}}, {"a|b|"}},
        {"rows shorter than the header's columns",
         {{"source", "note", "target"}, {"a", "n"}, {"c", "m", "d"}},
         {"c|d|m"}},
        {"empty cells everywhere", {{"", "", ""}, {"a", "", "", "", "c"}, {"", "b"}}, {"a||c"}},
        {"a quote, a delimiter and blanks in a field",
         {{"say \"hi\"", "x"}, {"12\" ruler", "y"}},
         {"say \"hi\"|x|", "12\" ruler|y|"}},
        {"long fields and many cells",
         {{many, many, many}, std::vector<std::string>(3000, "c")},
         {many + "|" + many + "|" + many, "c|c|" +
                                              [] {
                                                  std::string joined;
                                                  // Starts at 2 because cells 0 and 1 are the two
                                                  // terms; the other 2998 make up the comment.
                                                  for (int i = 2; i < 3000; ++i)
                                                      joined += i == 2 ? "c" : " / c";
                                                  return joined;
                                              }()}},
    };
    const Spelling spellings[] = {
        {"plain, LF", ',', "\n", false},      {"quoted, LF", ',', "\n", true},
        {"plain, CR LF", ',', "\r\n", false}, {"quoted, CR alone", ',', "\r", true},
        {"semicolons", ';', "\n", false},     {"tabs, quoted", '\t', "\r\n", true},
    };
    for (const Shape& shape : shapes) {
        for (const Spelling& how : spellings) {
            // A field holding the delimiter must be quoted; a delimiter
            // other than the comma is found only in rows of as many cells.
            bool plainable = true, even = true;
            for (const auto& row : shape.rows) {
                // The first row sets the width. Rows of 2 and 5 cells, as in the first shape,
                // leave only the comma spellings to run.
                even = even && row.size() == shape.rows.front().size();
                for (const std::string& cell : row)
                    plainable = plainable && cell.find(how.delimiter) == std::string::npos;
            }
            // The two quoted comma spellings pass both conditions for any shape, so each shape is
            // checked at least twice.
            if ((!how.quoted && !plainable) || (how.delimiter != ',' && !even))
                continue;
            EXPECT_EQ(Entries(Spelt(shape.rows, how)), shape.entries)
                << shape.what << ", " << how.what;
        }
    }
}

} // namespace
} // namespace glossik
