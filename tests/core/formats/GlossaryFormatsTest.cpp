// The tab-separated and CSV glossary forms: what entries a file gives, which
// form a file is taken for, and that their search follows the term file's
// rules.

#include "glossik/Glossary.h"
#include "glossik/TextFolds.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace glossik {
namespace {

// One entry as owned strings, so that it outlives the table it was read from. The defaulted
// comparison lets whole vectors be compared at once.
struct Triple {
    std::string first, second, comment;
    bool operator==(const Triple&) const = default;
};

// GoogleTest prints a mismatch through this. The bars make an empty field or a blank at a field's
// end visible.
std::ostream& operator<<(std::ostream& out, const Triple& t)
{
    return out << "{" << t.first << "|" << t.second << "|" << t.comment << "}";
}

// Parses the bytes into a table of its own and copies every entry out before that table goes. The
// encoding is a result of the parsing, handed back when the caller asks for it.
std::vector<Triple> EntriesOf(const std::string& bytes, GlossaryFormat format,
                              TextEncoding* encoding = nullptr)
{
    EntryTable table;
    ParseGlossaryBytes(bytes, format, table);
    std::vector<Triple> out;
    for (std::size_t i = 0; i < table.Size(); ++i)
        out.push_back({std::string(table.First(i)), std::string(table.Second(i)),
                       std::string(table.Comment(i))});
    if (encoding)
        *encoding = table.Encoding();
    return out;
}

struct FormCase {
    const char* what;
    std::string bytes;
    std::vector<Triple> entries;
    // The default fits the cases of plain ASCII and of code page 932. A UTF-16 file is expected as
    // Utf8 here, the encoding its entries are held in, whereas FileEncoding has a value for UTF-16
    // itself.
    TextEncoding encoding = TextEncoding::Cp932;
};

const std::string kSoftUtf8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88"; // ソフト
// That trail byte is a backslash in ASCII: a reader that took it for an escape would spoil the
// term.
const std::string kSoftCp932 = "\x83\x5C\x83\x74\x83\x67";            // ソフト, 0x5C trail byte

TEST(TabGlossary, Cases)
{
    // With the 10,000 fields added below the line has 10,003, of which the first three count.
    std::string manyColumns = "wide\tone\tnote";
    for (int i = 0; i < 10000; ++i)
        manyColumns += "\tx";
    // A line needs a tab and a first field to be an entry: "alone" and "\tno source" are dropped,
    // while "empty\t" is kept with an empty second field. What a CR means depends on the file: it
    // ends a line where no LF is used and goes with the LF in CR LF, but in a file of LF lines
    // "b\rx" stays one field.
    const std::vector<FormCase> cases = {
        {"blanks inside fields stay",
         "spreadsheet software\ttable program\n",
         {{"spreadsheet software", "table program", ""}}},
        {"fields trimmed", "  a b \t  c d  \n", {{"a b", "c d", ""}}},
        {"comment lines", "# tab-separated\n#x\ty\na\tb\n", {{"a", "b", ""}}},
        {"CR alone ends a line (old Mac files)",
         "# tab-separated\ra\tb\tn\rc\td\r",
         {{"a", "b", "n"}, {"c", "d", ""}}},
        {"a stray CR in a file of LF lines stays a field byte",
         "a\tb\rx\nc\td\n",
         {{"a", "b\rx", ""}, {"c", "d", ""}}},
        {"third field is the comment, more are passed over",
         "a\tb\tnote\textra\n",
         {{"a", "b", "note"}}},
        {"missing target", "alone\n\tno source\nempty\t\n", {{"empty", "", ""}}},
        {"CR LF and no last line break", "a\tb\r\nc\td", {{"a", "b", ""}, {"c", "d", ""}}},
        {"underscores stay", "a_b\tc_d\n", {{"a_b", "c_d", ""}}},
        {"UTF-8 mark skipped",
         "\xEF\xBB\xBF"
         "a\t" +
             kSoftUtf8 + "\n",
         {{"a", kSoftUtf8, ""}},
         TextEncoding::Utf8},
        {"UTF-8 without mark",
         kSoftUtf8 + "\tsoft\n",
         {{kSoftUtf8, "soft", ""}},
         TextEncoding::Utf8},
        {"code page 932", kSoftCp932 + "\tsoft\n", {{kSoftCp932, "soft", ""}}},
        {"UTF-16 with mark",
         std::string("\xFF\xFE"
                     "a\0\t\0b\0\n\0",
                     10),
         {{"a", "b", ""}},
         TextEncoding::Utf8},
        {"10,000 columns", manyColumns + "\n", {{"wide", "one", "note"}}},
    };
    for (const FormCase& c : cases) {
        TextEncoding encoding{};
        // This call fills encoding as well, so the check of the encoding has to come after it.
        EXPECT_EQ(EntriesOf(c.bytes, GlossaryFormat::Tab, &encoding), c.entries) << c.what;
        EXPECT_EQ(encoding, c.encoding) << c.what;
    }
}

TEST(CsvGlossary, Cases)
{
    // Read a cell at a time, never held cell by cell.
    const std::string manyCells = std::string(1000000, ',');
    // The delimiter is one that occurs equally often in each row, and a comma goes before a
    // semicolon: "a;x,b" and "c;y,d" have one of each per row, so they split at the comma. In
    // "a;b,c" and "d,e" the semicolons number 1 and 0, which rules the semicolon out. A first row
    // is a header when its cells name columns or two different languages. With language names
    // English becomes the first field whatever the order, so under "id,ja,en" the row "1,b,a"
    // reads as a, b. Without a header, cells from the third on join with " / ", empty ones left
    // out.
    const std::vector<FormCase> cases = {
        {"plain rows", "a,b\nc,d\n", {{"a", "b", ""}, {"c", "d", ""}}},
        {"a million cells, empty but for the first two and the last",
         "a,b" + manyCells + "z\nc,d\n",
         {{"a", "b", "z"}, {"c", "d", ""}}},
        {"a header of a million cells naming the last the target",
         "source" + manyCells + "target\na" + manyCells + "b\n",
         {{"a", "b", ""}}},
        {"blanks inside fields stay",
         "spreadsheet software, table program \n",
         {{"spreadsheet software", "table program", ""}}},
        {"quoted comma", "\"a, b\",c\n", {{"a, b", "c", ""}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x", ""}}},
        {"line break in quotes reads as a blank",
         "\"one\ntwo\",t\r\nx,y\n",
         {{"one two", "t", ""}, {"x", "y", ""}}},
        {"header by English names", "Source,Target,Comment\na,b,c\n", {{"a", "b", "c"}}},
        {"header by Japanese names, columns swapped",
         "\xE8\xA8\xB3\xE8\xAA\x9E,\xE5\x8E\x9F\xE6\x96\x87,\xE5\x82\x99\xE8\x80\x83\nB,A,n\n",
         {{"A", "B", "n"}},
         TextEncoding::Utf8},
        {"header in code page 932",
         "\x8C\xB4\x95\xB6,\x96\xF3\x8C\xEA\n" + kSoftCp932 + ",soft\n",
         {{kSoftCp932, "soft", ""}}},
        {"header: unnamed columns passed over",
         "id,source,target,domain\n1,a,b,it\n",
         {{"a", "b", ""}}},
        {"no header: further cells fold into the comment", "a,b,c,,d\n", {{"a", "b", "c / d"}}},
        {"missing target or source", "alone\n,b\nx,\n", {{"x", "", ""}}},
        {"UTF-8 mark skipped",
         "\xEF\xBB\xBFsource,target\na," + kSoftUtf8 + "\n",
         {{"a", kSoftUtf8, ""}},
         TextEncoding::Utf8},
        {"an unclosed quote takes the rest", "a,b\n\"open,x\ny,z\n", {{"a", "b", ""}}},
        {"semicolons, as European spreadsheets write",
         "a;b;c\r\n\"d; e\";f;\r\n",
         {{"a", "b", "c"}, {"d; e", "f", ""}}},
        {"commas win over semicolons in fields",
         "a;x,b\nc;y,d\n",
         {{"a;x", "b", ""}, {"c;y", "d", ""}}},
        {"a delimiter that varies is no delimiter",
         "a;b,c\nd,e\n",
         {{"a;b", "c", ""}, {"d", "e", ""}}},
        {"tabs", "a\tb\nc\td\n", {{"a", "b", ""}, {"c", "d", ""}}},
        {"language codes name the columns", "id,ja,en\n1,b,a\n", {{"a", "b", ""}}},
        {"language tags with regions", "en-US;ja-JP;note\na;b;n\n", {{"a", "b", "n"}}},
        {"languages named in Japanese",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E,\xE8\x8B\xB1\xE8\xAA\x9E\nB,A\n",
         {{"A", "B", ""}},
         TextEncoding::Utf8},
        {"CR alone ends a record", "en,ja\ra,b\rc,d\r", {{"a", "b", ""}, {"c", "d", ""}}},
        {"CR inside quotes stays in the field", "\"a\rb\",c\r", {{"a b", "c", ""}}},
        {"a quote inside a field opens nothing, for the delimiter too",
         "12\" ruler;a\npen;b\n",
         {{"12\" ruler", "a", ""}, {"pen", "b", ""}}},
        {"a first row naming one language twice is an entry",
         "Japanese,\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nEnglish,\xE8\x8B\xB1\xE8\xAA\x9E\n",
         {{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", ""},
          {"English", "\xE8\x8B\xB1\xE8\xAA\x9E", ""}},
         TextEncoding::Utf8},
        {"a column named a comment is never the other field, which stays empty",
         "en,note\napple,red fruit\n",
         {{"apple", "", "red fruit"}}},
        {"a word that only begins like a language tag is an entry",
         "en-dash,x\nem-dash,y\n",
         {{"en-dash", "x", ""}, {"em-dash", "y", ""}}},
    };
    for (const FormCase& c : cases) {
        TextEncoding encoding{};
        EXPECT_EQ(EntriesOf(c.bytes, GlossaryFormat::Csv, &encoding), c.entries) << c.what;
        EXPECT_EQ(encoding, c.encoding) << c.what;
    }
}

// Two steps: the name gives a form to start from, then the beginning of the content confirms it or
// puts another in its place.
TEST(GlossaryFormat, ByNameConfirmedByContent)
{
    struct Case {
        const char* name;
        // The beginning of a file, perhaps cut in the middle of a line, so a last line without a
        // line break is no evidence.
        std::string head;
        GlossaryFormat expected;
    };
    // The length, 2 for the mark and 8 characters of 2 bytes, has to be given: taken as a C string
    // the literal would end at its first zero byte, after "<".
    const std::string tbxUtf16("\xFF\xFE<\0m\0a\0r\0t\0i\0f\0>\0", 18);
    // A spreadsheet's "Unicode text": UTF-16 with a mark, three columns.
    const std::string sheetUtf16("\xFF\xFE"
                                 "a\0\t\0b\0\t\0c\0\r\0\n\0",
                                 16);
    // A .txt needs more than a tab in each line to be Tab, since "a\tb" alone stays Plain: a third
    // field, a blank inside a field, a comment saying so or a UTX mark. A .tsv needs just the
    // tabs. Where the content gives nothing to judge by, the name's form stands: an empty g.Tab is
    // Tab, and so is g.utf8 with one cut line, but g.txt with a cut line is Plain. The extension
    // is matched in any letter case, and the dot in a folder's name doesn't count.
    const std::vector<Case> cases = {
        {"word.txt", "apple \x83\x8A\x83\x93\x83\x53\n", GlossaryFormat::Plain},
        {"g.TXT", "# Glossary in tab-separated format\na\tb\n", GlossaryFormat::Tab},
        {"g.txt", "a\tb\n", GlossaryFormat::Plain},
        {"g.tsv", "a b\n", GlossaryFormat::Plain}, // no tab: a term file, whatever its name
        {"SKK-JISYO.utf8", ";; okuri-ari\n\xE3\x81\x82 /x/\n", GlossaryFormat::Plain},
        {"g.tsv", "# a comment\na\tb\n", GlossaryFormat::Tab},
        {"g.txt", "device\t\xE8\xA1\xA8\xE7\xA4\xBA\xE8\xA3\x85\xE7\xBD\xAE\tnote\n",
         GlossaryFormat::Tab},                                     // a third field
        {"g.txt", "file name\tname\nx\ty\n", GlossaryFormat::Tab}, // a blank inside a field
        {"g.txt", "a\tb\nfile name x\n", GlossaryFormat::Plain},   // a line without a tab
        {"g.txt", "a\tb\tc", GlossaryFormat::Plain}, // only a cut line: nothing to judge by
        {"g.txt", "#UTX 1.11; en-US/ja-JP\n#src\ttgt\tsrc:pos\nprinter\tx\tnoun\n",
         GlossaryFormat::Tab},
        {"g.utx", "#UTX 1.11\n", GlossaryFormat::Tab},
        {"sheet.txt", sheetUtf16, GlossaryFormat::Tab},
        {"dir.x/g.Tab", "", GlossaryFormat::Tab},
        {"g.utf8", "a\tb", GlossaryFormat::Tab},
        {"g.csv", "a,b\n", GlossaryFormat::Csv},
        {"g.csv", "a\tb\n", GlossaryFormat::Tab},
        {"g.tbx", "<?xml version=\"1.0\"?>\n<martif type=\"TBX\">", GlossaryFormat::Tbx},
        {"g.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><tbx>", GlossaryFormat::Tbx},
        {"g.tbx", tbxUtf16, GlossaryFormat::Tbx},
        {"g.tbx", "a\tb\n", GlossaryFormat::Tab},
        {"g.tbx", "a,b\n", GlossaryFormat::Csv},
        {"noextension", "a b\n", GlossaryFormat::Plain},
        {"sheet.txt", sheetUtf16.substr(2), GlossaryFormat::Tab},                     // no mark
        {"sheet.txt", std::string("\0a\0\t\0b\0\t\0c\0\n", 12), GlossaryFormat::Tab}, // BE
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfirmFormat(FormatFromName(c.name), c.head), c.expected)
            << c.name << " " << c.head;
}

// Standard input has no name: its content alone decides, every form.
TEST(GlossaryFormat, WithoutANameByContentAlone)
{
    // Without a name CSV needs two lines that agree: "src,tgt" and "dog,犬" have one comma each,
    // but "a,b" and "c,d,e" have 1 and 2 and fall back to Plain. A single line falls back too,
    // though the same kind of line under the name g.csv is taken as CSV.
    const struct {
        const char* what;
        std::string head;
        GlossaryFormat expected;
    } cases[] = {
        {"a term file", "表計算 ひょうけいさん_spreadsheet\n辞書 じしょ\n", GlossaryFormat::Plain},
        {"EDICT: commas here and there",
         "漢字 [かんじ] /(n) Chinese characters, kanji/\n"
         "辞書 [じしょ] /(n) dictionary/\n",
         GlossaryFormat::Plain},
        {"tab-separated", "動物\t犬 dog\tcomment\n猫\tcat\t\n", GlossaryFormat::Tab},
        {"tab-separated with its comment", "# tab-separated\na\tb\n", GlossaryFormat::Tab},
        {"UTX", "#UTX 1.11\n", GlossaryFormat::Tab},
        {"CSV", "src,tgt\ndog,犬\n", GlossaryFormat::Csv},
        {"CSV with semicolons and quotes", "en;ja\n\"a; b\";犬\ncat;猫\n", GlossaryFormat::Csv},
        {"one CSV line only: nothing to judge by", "dog,犬\n", GlossaryFormat::Plain},
        {"commas that vary", "a,b\nc,d,e\n", GlossaryFormat::Plain},
        {"TBX", "<?xml version=\"1.0\"?>\n<tbx type=\"TBX-Basic\">", GlossaryFormat::Tbx},
        {"UTF-16 tab-separated without a mark", std::string("a\0\t\0b\0\t\0c\0\n\0", 12),
         GlossaryFormat::Tab},
    };
    // Detect takes the place of the form a name would give.
    for (const auto& c : cases)
        EXPECT_EQ(ConfirmFormat(GlossaryFormat::Detect, c.head), c.expected) << c.what;
}

// Content no form reads is named, never read as text.
TEST(GlossaryFormat, ForeignContentIsNamed)
{
    // A zip archive's local header: signature, 22 bytes, the name's length
    // and the extra field's, then the name.
    const auto local = [](const std::string& name) {
        // The fixed part is 4 + 22 + 1 + 3 = 30 bytes, with the name right behind it.
        std::string h("PK\x03\x04", 4);
        h += std::string(22, '\0');
        // The low byte of a two-byte length, so a name here must stay under 256 bytes.
        h += static_cast<char>(name.size());
        // The length's high byte and the two bytes of the extra field's length; at zero, the name
        // follows at once.
        h += std::string(3, '\0');
        return h + name + "data";
    };
    // The same entry as the directory at an archive's end lists it: 4 + 24 + 1 + 17 = 46 fixed
    // bytes, the low byte of the name's length at offset 28, then the name without any data.
    const auto central = [](const std::string& name) {
        std::string h("PK\x01\x02", 4);
        h += std::string(24, '\0');
        h += static_cast<char>(name.size());
        h += std::string(17, '\0');
        return h + name;
    };
    // The literal is split after \x7F because the E would otherwise be read as one more hex digit.
    // The length is given for the zero bytes inside.
    const std::string elf("\x7F"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0",
                          24);
    // The tail is the file's end, where a zip archive keeps its directory. "[Content_Types].xml"
    // alone doesn't make a workbook: a name under xl/ does, whether it stands in the head or, as
    // in the second case, in the tail. The empty archive is just its end record, 4 + 18 = 22
    // bytes. Zero bytes by themselves don't make binary data either, as the text with 4,000 of
    // them shows, and "PK" needs its two signature bytes to be a zip.
    const struct {
        const char* what;
        std::string head, tail;
        ForeignContent expected;
    } cases[] = {
        {"an XLSX workbook", local("[Content_Types].xml") + local("xl/workbook.xml"), "",
         ForeignContent::XlsxWorkbook},
        {"an XLSX workbook named at its end", local("[Content_Types].xml"),
         central("_rels/.rels") + central("xl/styles.xml"), ForeignContent::XlsxWorkbook},
        {"a zip file", local("a.txt"), central("a.txt"), ForeignContent::ZipFile},
        {"an empty zip file", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "",
         ForeignContent::ZipFile},
        {"a program", elf + std::string(64, '\0') + elf, "", ForeignContent::BinaryData},
        {"text", "a b\n", "", ForeignContent::None},
        {"text with a hole", "a b\n" + std::string(4000, '\0') + "c d\n", "", ForeignContent::None},
        {"text with a zero byte and an escape", "a\0b \x1B[0m c\n", "", ForeignContent::None},
        {"UTF-16 LE without a mark", std::string("a\0 \0b\0\n\0", 8), "", ForeignContent::None},
        {"UTF-16 BE with a mark", std::string("\xFE\xFF\0a\0 \0b", 8), "", ForeignContent::None},
        {"PK as text", "PK 1\n", "", ForeignContent::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForeignContentOf(c.head, c.tail), c.expected) << c.what;
    // Compared as C strings: EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(ForeignContentName(ForeignContent::XlsxWorkbook), "an XLSX workbook");
    EXPECT_STREQ(ForeignContentName(ForeignContent::ZipFile), "a zip file");
    EXPECT_STREQ(ForeignContentName(ForeignContent::BinaryData), "binary data");
}

// The search over an entry table: the term file's rules, as hits.
std::vector<std::string> Hits(const std::string& bytes, const std::string& text, bool prefix,
                              std::string* searched = nullptr)
{
    // Declared before the search because the callback goes back to it for each hit's comment.
    EntryTable table;
    ParseGlossaryBytes(bytes, GlossaryFormat::Tab, table);
    SearchState state;
    // Goes in as the text wanted and may come out shorter, when the search falls back to the
    // text's beginning.
    state.SearchText = text;
    state.PrefixMode = prefix ? 1 : 0;
    std::vector<std::string> hits;
    // Rows count up from 0 without gaps, so each row number equals the hits gathered before it.
    // The callback isn't given the comment; it is looked up through the view of the first field.
    SearchEntries(table, state, [&](int64_t row, std::string_view left, std::string_view right) {
        EXPECT_EQ(row, static_cast<int64_t>(hits.size()));
        hits.push_back(std::string(left) + "|" + std::string(right) + "|" +
                       std::string(table.CommentOf(left)));
    });
    EXPECT_EQ(state.HitCount, static_cast<int64_t>(hits.size()));
    if (searched)
        *searched = state.SearchText;
    return hits;
}

TEST(EntrySearch, FollowsTheTermFileRules)
{
    // The second line differs from the first line's beginning by its capital S, which shows where
    // case counts.
    const std::string glossary = "spreadsheet software\tTable Program\tIT\n"
                                 "Spread\tnobi\n"
                                 "abcdefgh\tlong\n";
    // Regular search: anywhere in either field, exact case, blanks matched.
    EXPECT_EQ(Hits(glossary, "sheet soft", false),
              std::vector<std::string>{"spreadsheet software|Table Program|IT"});
    // Prefix search: the second field in any case, the first exactly.
    EXPECT_EQ(Hits(glossary, "table", true),
              std::vector<std::string>{"spreadsheet software|Table Program|IT"});
    // "Spread" is no hit, for the first field is compared exactly; "table" above found "Table
    // Program" because the second field isn't.
    EXPECT_EQ(Hits(glossary, "spread", true),
              std::vector<std::string>{"spreadsheet software|Table Program|IT"});
    // The fallback: nothing for the whole text, then its first 6 bytes.
    std::string searched;
    EXPECT_EQ(Hits(glossary, "abcdefXYZ", false, &searched),
              std::vector<std::string>{"abcdefgh|long|"});
    // The caller can see from the state which text the hits belong to.
    EXPECT_EQ(searched, "abcdef");
    // Code page 932: a twin code of a character finds the other.
    const std::string twinNec = "\x87\x54"; // Roman numeral one, NEC row 13
    const std::string twinIbm = "\xFA\x4A"; // the same, IBM extension
    // The entry holds the one code and the search gives the other, so a comparison of bytes would
    // find nothing.
    EXPECT_EQ(Hits("x" + twinNec + "\ty\n", twinIbm, false).size(), 1u);
}

// A record larger than a batch of the streamed search is searched where the
// reader holds it (no copy): the hits are those of the whole table, in the
// same order, whatever the columns' order, quotes and breaks.
std::vector<std::string> StreamedCsvHits(const std::string& bytes, const SearchState& like)
{
    // A copy, because a search may shorten SearchText: both routes have to start from the same
    // state.
    SearchState state = like;
    std::vector<std::string> hits;
    // No table is built here, so the encoding has to be said beforehand. The first function feeds
    // the entries to the sink as the parser meets them; the second receives each hit with its
    // comment, there being no table to ask for it.
    SearchEntryStream(
        TextEncoding::Cp932,
        [&](EntrySink& sink) {
            ParseCsvText(bytes, sink);
            return LoadStatus::Loaded;
        },
        state,
        [&](int64_t row, std::string_view first, std::string_view second,
            std::string_view comment) {
            EXPECT_EQ(row, static_cast<int64_t>(hits.size()));
            hits.push_back(std::string(first) + "|" + std::string(second) + "|" +
                           std::string(comment));
        });
    return hits;
}

// The yardstick for the streamed route: it reads the same bytes into a table, then searches that,
// and writes its hits in the same shape so that the two lists can be compared directly.
std::vector<std::string> TableCsvHits(const std::string& bytes, const SearchState& like)
{
    EntryTable table;
    // The encoding is named instead of detected, to match the one the stream is given.
    ParseGlossaryBytes(bytes, GlossaryFormat::Csv, table, FileEncoding::Cp932);
    SearchState state = like;
    std::vector<std::string> hits;
    SearchEntries(table, state, [&](int64_t, std::string_view first, std::string_view second) {
        hits.push_back(std::string(first) + "|" + std::string(second) + "|" +
                       std::string(table.CommentOf(first)));
    });
    return hits;
}

TEST(CsvGlossary, RecordsLargerThanABatchAreSearchedAsTheTableIs)
{
    // 300 * 1024 = 307,200 bytes, which alone makes a record larger than a batch.
    const std::string longField(300 * 1024, 'x');
    // Reads as 153,600 q, one quote, 153,600 q, then " break". The raw bytes differ from the value
    // at the doubled quote and at the line break, so searching the raw field would miss "q\"q" and
    // "q break".
    const std::string quotedLong =
        "\"" + std::string(150 * 1024, 'q') + "\"\"" + std::string(150 * 1024, 'q') + "\nbreak\"";
    // Short rows behind the long one show that reading goes on at the right place; "needle x" is a
    // further hit for the searches of "needle".
    const std::string rest = "short,kept,c\nneedle x,other,\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        int prefix = 0;
        // Names of folds for ParseFolds; an empty text leaves the state's folds as they are.
        const char* folds = "";
    };
    // "xneedle" occurs just where the long field's last x meets the word, so the match lies at the
    // very end of the 307,200 bytes. "abcdefzzz" has no hit and falls back to "abcdef". In the
    // last case "xx" finds the first and third records but not "x2", which checks order and row
    // numbers across two long records.
    const std::vector<Case> cases = {
        {"found in the long second field", "needle," + longField + "needle,note\n" + rest,
         "xneedle"},
        {"found in the short first field", "needle," + longField + ",note\n" + rest, "needle"},
        {"found in neither", "a," + longField + "\n" + rest, "absent"},
        {"columns named in the other order",
         "target,source,comment\n" + longField + "needle,needle,c1\n" + rest, "needle"},
        {"a quoted field with a doubled quote and a break", "k," + quotedLong + ",n\n" + rest,
         "q\"q"},
        {"the break read as a blank", "k," + quotedLong + ",n\n" + rest, "q break"},
        {"prefix search on the first field", longField + ",b\n" + rest, "xxx", 1},
        {"prefix search on the second, any case", "a,NEEDLE" + longField + "\n" + rest, "needle",
         1},
        {"a fold", "a,NEEDLE" + longField + "\n" + rest, "needle", 0, "case"},
        {"the fallback's shorter text", "a,abcdef" + longField + "\n" + rest, "abcdefzzz"},
        {"two long records and a short between",
         "a," + longField + "1\nb,x2\nc," + longField + "3\n", "xx"},
    };
    for (const Case& c : cases) {
        SearchState state;
        state.SearchText = c.text;
        state.PrefixMode = c.prefix;
        if (*c.folds) {
            const std::optional<TextFolds> folds = ParseFolds(c.folds);
            // An ASSERT, since the optional is dereferenced next.
            ASSERT_TRUE(folds) << c.what;
            state.Folds = *folds;
        }
        const std::vector<std::string> table = TableCsvHits(c.bytes, state);
        EXPECT_EQ(StreamedCsvHits(c.bytes, state), table) << c.what;
        // Two empty lists would be equal and prove nothing, so each case must have hits except the
        // one picked out by its label. That label is compared as text: changing it above means
        // changing it here.
        EXPECT_EQ(table.empty(), std::string_view(c.what) == "found in neither") << c.what;
    }
}

} // namespace
} // namespace glossik
