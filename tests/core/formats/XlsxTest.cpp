// XLSX workbooks, written here with minizip: the first sheet read as CSV is
// (a header row naming languages, comments), every kind of cell, and the
// archives an attacker sends: a bomb, a truncated file, too many members,
// shared strings beyond their bound, an archive inside the archive.

#include "formats/XlsxReader.h"
#include "formats/ZipArchive.h"

#include "glossik/Glossary.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace glossik {
namespace {

struct Part {
    std::string name;
    std::string bytes;
    bool stored = false; // packed as it is, not deflated
};

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           ("glossik-xlsx-" + std::to_string(::getpid()) + "-" + name);
}

// An archive of the parts, in that order.
std::filesystem::path WriteArchive(const std::string& name, const std::vector<Part>& parts)
{
    const auto path = TempPath(name);
    std::filesystem::remove(path);
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(archive, nullptr) << path;
    for (const Part& part : parts) {
        const zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip64(archive, part.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, part.stored ? 0 : Z_DEFLATED, 9, 0),
                  ZIP_OK)
            << part.name;
        EXPECT_EQ(zipWriteInFileInZip(archive, part.bytes.data(),
                                      static_cast<unsigned>(part.bytes.size())),
                  ZIP_OK)
            << part.name;
        EXPECT_EQ(zipCloseFileInZip(archive), ZIP_OK) << part.name;
    }
    EXPECT_EQ(zipClose(archive, nullptr), ZIP_OK);
    return path;
}

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::vector<Part> Workbook(const std::string& rows, const std::vector<std::string>& shared,
                           const std::string& sheetPart = "worksheets/sheet1.xml")
{
    std::string sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + kMain + "\">";
    for (const std::string& s : shared)
        sst += "<si>" + s + "</si>";
    sst += "</sst>";
    return {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMain +
             "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"Terms\" sheetId=\"1\" r:id=\"rId7\"/>"
             "<sheet name=\"Other\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId8\" Target=\"worksheets/other.xml\"/>"
         "<Relationship Id=\"rId7\" Target=\"" +
             sheetPart + "\"/></Relationships>"},
        {"xl/sharedStrings.xml", sst},
        {"xl/" + sheetPart, "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain +
                                "\"><sheetData>" + rows + "</sheetData></worksheet>"},
        {"xl/worksheets/other.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain +
             "\"><sheetData><row><c t=\"inlineStr\"><is><t>second</t></is></c>"
             "<c t=\"inlineStr\"><is><t>sheet</t></is></c></row></sheetData></worksheet>"},
    };
}

std::string Shared(const char* cell, int index)
{
    return std::string("<c r=\"") + cell + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}
std::string Inline(const char* cell, const std::string& text)
{
    return std::string("<c r=\"") + cell + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

struct Read {
    LoadStatus status;
    std::vector<std::string> entries;
    std::string error;
};

Read ReadWorkbook(const std::filesystem::path& path)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    Read read;
    read.status = ReadXlsxFile(path.string(), table, read.error);
    for (std::size_t i = 0; i < table.Size(); ++i) {
        std::string line = std::string(table.First(i)) + "|" + std::string(table.Second(i));
        if (!table.Comment(i).empty())
            line += "|" + std::string(table.Comment(i));
        read.entries.push_back(line);
    }
    std::filesystem::remove(path);
    return read;
}

// As a spreadsheet saves a glossary: a header of language tags, shared
// strings (one in runs, with a Japanese reading that is no part of it), an
// inline string, an empty cell, a formula's last result, a boolean.
TEST(Xlsx, TheFirstSheetReadsAsACsvFile)
{
    const std::vector<std::string> shared = {"<t>ja-JP</t>",
                                             "<t>en-US</t>",
                                             "<t>comment</t>",
                                             "<t>printer</t>",
                                             "<r><t>プリン</t></r><r><rPr/><t>ター</t></r><rPh "
                                             "sb=\"0\" eb=\"2\"><t>プリンター</t></rPh>",
                                             "<t xml:space=\"preserve\">  a device  </t>"};
    const std::string rows = "<row r=\"1\">" + Shared("A1", 0) + Shared("B1", 1) + Shared("D1", 2) +
                             "</row>" + "<row r=\"2\">" + Shared("A2", 4) + Shared("B2", 3) +
                             Shared("D2", 5) + "</row>" + "<row r=\"3\">" + Inline("A3", "合計") +
                             "<c r=\"B3\"><f>SUM(1,2)</f><v>3</v></c></row>" + "<row r=\"5\">" +
                             Inline("A5", "真") + "<c r=\"B5\" t=\"b\"><v>1</v></c>" +
                             Inline("C5", "not a comment column") + "</row>" + "<row r=\"6\">" +
                             Inline("A6", "空") + Inline("D6", "no source") + "</row>";
    // Rows of no value above the header are passed over.
    const std::string blank = "<row/><row><c s=\"3\"/>" + Inline("B1", "") + "</row>";
    for (const std::string& above : {std::string(), blank}) {
        const Read read = ReadWorkbook(WriteArchive("sheet.xlsx", Workbook(above + rows, shared)));
        ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
        EXPECT_EQ(read.entries,
                  (std::vector<std::string>{"printer|プリンター|a device", "3|合計", "TRUE|真"}));
    }
}

TEST(Xlsx, WithoutAHeaderTheFirstTwoColumnsAreTheFields)
{
    const std::string rows = "<row>" + Inline("A1", "file") + Inline("B1", "ファイル") +
                             Inline("C1", "n1") + Inline("E1", "n2") + "</row>" +
                             "<row><c t=\"inlineStr\"><is><t>folder</t></is></c>"
                             "<c t=\"s\"><v>0</v></c></row>";
    const Read read =
        ReadWorkbook(WriteArchive("plain.xlsx", Workbook(rows, {"<t>フォルダー</t>"})));
    ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
    EXPECT_EQ(read.entries,
              (std::vector<std::string>{"file|ファイル|n1 / n2", "folder|フォルダー"}));
}

// Where the workbook says its first sheet lies; the usual place without it.
TEST(Xlsx, TheFirstSheetIsFoundWhereTheWorkbookSays)
{
    const std::string rows = "<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>";
    Read read = ReadWorkbook(WriteArchive("moved.xlsx", Workbook(rows, {}, "sheets/terms.xml")));
    ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
    EXPECT_EQ(read.entries, (std::vector<std::string>{"a|b"}));
    std::vector<Part> parts = Workbook(rows, {});
    parts.erase(parts.begin() + 1, parts.begin() + 3); // no workbook.xml, no relationships
    parts.erase(parts.begin() + 1);                    // no shared strings either
    read = ReadWorkbook(WriteArchive("bare.xlsx", parts));
    ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
    EXPECT_EQ(read.entries, (std::vector<std::string>{"a|b"}));
}

// A member that inflates a thousandfold is refused before it is read.
TEST(Xlsx, AZipBombIsRefused)
{
    std::string rows;
    const std::string row = "<row>" + Inline("A1", "x") + Inline("B1", "y") + "</row>";
    while (rows.size() < (std::size_t{8} << 20))
        rows += row;
    const Read read = ReadWorkbook(WriteArchive("bomb.xlsx", Workbook(rows, {})));
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_NE(read.error.find("inflates more than 200 times"), std::string::npos) << read.error;
    EXPECT_TRUE(read.entries.empty());
}

TEST(Xlsx, ATruncatedArchiveIsReportedNotRead)
{
    const std::string rows = "<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>";
    const auto whole = WriteArchive("whole.xlsx", Workbook(rows, {"<t>s</t>"}));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::filesystem::remove(whole);
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"half", bytes.substr(0, bytes.size() / 2)},
                          Case{"no end record", bytes.substr(0, bytes.size() - 10)},
                          Case{"only the mark", "PK\x03\x04"}, Case{"empty", ""}}) {
        const auto path = TempPath(std::string(c.name) + ".xlsx");
        std::ofstream(path, std::ios::binary) << c.bytes;
        const Read read = ReadWorkbook(path);
        EXPECT_EQ(read.status, LoadStatus::ReadError) << c.name;
        EXPECT_FALSE(read.error.empty()) << c.name;
        EXPECT_TRUE(read.entries.empty()) << c.name << ": " << read.error;
    }
}

// A sheet whose bytes changed after it was packed: its checksum fails at
// its end, and the read is an error (the window shows it, not the rows).
TEST(Xlsx, ADamagedMemberIsAnError)
{
    std::vector<Part> parts =
        Workbook("<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>", {});
    parts[4].stored = true;
    const auto path = WriteArchive("damaged.xlsx", parts);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const std::size_t at = bytes.find("<sheetData>");
    ASSERT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at + 1));
    file.put('S'); // <SheetData>: still well-formed up to its end tag
    file.close();
    const Read read = ReadWorkbook(path);
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_FALSE(read.error.empty());
}

// Where the member's local header (local) or central directory entry
// (!local) starts; npos when there is none.
std::size_t HeaderOf(const std::string& bytes, const std::string& member, bool local)
{
    const std::string mark = local ? std::string("PK\x03\x04") : std::string("PK\x01\x02");
    const std::size_t nameAt = local ? 30 : 46;
    std::size_t at = bytes.find(mark);
    while (at != std::string::npos && bytes.compare(at + nameAt, member.size(), member) != 0)
        at = bytes.find(mark, at + 1);
    return at;
}

// A member whose headers do not tell its bytes: a size beyond what it
// inflates to, two headers that disagree, an encrypted member, one packed
// by a method not read here.
TEST(Xlsx, AMemberUnlikeItsHeadersIsAnError)
{
    const std::string rows = "<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>";
    struct Case {
        const char* name;
        bool stored;
        bool central; // the central directory's entry changed too, not only the local header
        std::size_t localAt, centralAt, width; // the field, little-endian
        std::uint32_t value;                   // added to a size, or-ed into the flags or method
        const char* reason;
    };
    for (const Case& c : {
             Case{"stored, a larger size", true, true, 22, 24, 4, 5, "less than its stated size"},
             Case{"deflated, a larger size", false, true, 22, 24, 4, 5,
                  "less than its stated size"},
             Case{"the local header's size alone", true, false, 22, 24, 4, 5, "broken archive"},
             Case{"encrypted", false, true, 6, 8, 2, 1, "encrypted"},
             Case{"packed with bzip2", true, true, 8, 10, 2, 12, "packed in a way not read here"},
         }) {
        std::vector<Part> parts = Workbook(rows, {});
        parts[4].stored = c.stored;
        const auto path = WriteArchive("headers.xlsx", parts);
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (const bool local : {true, false}) {
            if (!local && !c.central)
                continue;
            const std::size_t at = HeaderOf(bytes, "xl/worksheets/sheet1.xml", local);
            ASSERT_NE(at, std::string::npos) << c.name;
            char* field = bytes.data() + at + (local ? c.localAt : c.centralAt);
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < c.width; ++i)
                v |= std::uint32_t{static_cast<unsigned char>(field[i])} << (8 * i);
            v = c.width == 2 ? v | c.value : v + c.value;
            for (std::size_t i = 0; i < c.width; ++i)
                field[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const Read read = ReadWorkbook(path);
        EXPECT_EQ(read.status, LoadStatus::ReadError) << c.name;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.name << ": " << read.error;
    }
}

// Two members of one name: which one a program reads is its own choice.
TEST(Xlsx, TwoMembersOfOneNameAreRefused)
{
    std::vector<Part> parts =
        Workbook("<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>", {});
    parts.push_back({parts[4].name, "<worksheet/>"});
    const Read read = ReadWorkbook(WriteArchive("twice.xlsx", parts));
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_NE(read.error.find("two members named 'xl/worksheets/sheet1.xml'"), std::string::npos)
        << read.error;
    EXPECT_TRUE(read.entries.empty());
}

TEST(Xlsx, TooManyMembersAreRefused)
{
    std::vector<Part> parts = Workbook("", {});
    for (int i = 0; i < 100000; ++i)
        parts.push_back({"m/" + std::to_string(i), "", true});
    const Read read = ReadWorkbook(WriteArchive("many.xlsx", parts));
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_NE(read.error.find("more than 10,000 members"), std::string::npos) << read.error;
}

// Shared strings past their bound are refused with a message, once the
// bound is reached: nothing beyond it is held.
TEST(Xlsx, SharedStringsBeyondTheirBoundAreRefused)
{
    std::string text(1 << 20, 'a');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 7919 + i / 26) % 26);
    std::vector<std::string> shared(65, "<t>" + text + "</t>");
    std::vector<Part> parts = Workbook("<row>" + Shared("A1", 0) + Shared("B1", 1) + "</row>", {});
    std::string sst = "<sst xmlns=\"" + kMain + "\">";
    for (const std::string& s : shared)
        sst += "<si>" + s + "</si>";
    parts[3] = {"xl/sharedStrings.xml", sst + "</sst>", true};
    const Read read = ReadWorkbook(WriteArchive("strings.xlsx", parts));
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_NE(read.error.find("64 MiB"), std::string::npos) << read.error;
}

// An archive inside the archive is never opened: the rows are read, and a
// sheet that is itself an archive is broken XML.
TEST(Xlsx, NestedArchivesAreNotOpened)
{
    const std::string rows = "<row>" + Inline("A1", "a") + Inline("B1", "b") + "</row>";
    const auto inner = WriteArchive("inner.xlsx", Workbook(rows, {}));
    std::ifstream in(inner, std::ios::binary);
    const std::string innerBytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::filesystem::remove(inner);
    std::vector<Part> embedding = Workbook(rows, {});
    embedding.push_back({"xl/embeddings/inner.xlsx", innerBytes});
    Read read = ReadWorkbook(WriteArchive("embedding.xlsx", embedding));
    ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
    EXPECT_EQ(read.entries, (std::vector<std::string>{"a|b"}));
    std::vector<Part> sheetIsArchive = Workbook(rows, {});
    sheetIsArchive[4].bytes = innerBytes;
    read = ReadWorkbook(WriteArchive("sheetzip.xlsx", sheetIsArchive));
    EXPECT_EQ(read.status, LoadStatus::ReadError);
    EXPECT_NE(read.error.find("sheet1.xml"), std::string::npos) << read.error;
}

TEST(Xlsx, HostileCells)
{
    struct Case {
        const char* name;
        std::string rows;
        const char* reason;
    };
    const std::string huge(detail::XlsxLimits::kCellText, 'x');
    for (const Case& c : {
             Case{"beyond XFD", "<row><c r=\"XFE1\" t=\"inlineStr\"><is><t>a</t></is></c></row>",
                  "beyond column XFD"},
             Case{"no column", "<row><c r=\"12\"><v>1</v></c></row>", "no column"},
             Case{"a long cell", "<row>" + Inline("A1", huge + "x") + "</row>",
                  "longer than 1 MiB"},
             Case{"an entity", "", "entity"},
         }) {
        std::vector<Part> parts = Workbook(c.rows, {});
        parts[4].stored = true; // a long cell packs beyond the bomb's ratio
        if (std::string(c.name) == "an entity")
            parts[4].bytes = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e \"x\">]><w/>";
        const Read read = ReadWorkbook(WriteArchive("hostile.xlsx", parts));
        EXPECT_EQ(read.status, LoadStatus::ReadError) << c.name;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.name << ": " << read.error;
        EXPECT_TRUE(read.entries.empty()) << c.name;
    }
    // A reference to a shared string there is not is an empty cell.
    const Read read = ReadWorkbook(
        WriteArchive("badref.xlsx", Workbook("<row>" + Inline("A1", "a") + Shared("B1", 99) +
                                                 Shared("C1", -1) + "</row>" + "<row>" +
                                                 Inline("A2", "b") + Shared("B2", 0) + "</row>",
                                             {"<t>zero</t>"})));
    ASSERT_EQ(read.status, LoadStatus::Loaded) << read.error;
    EXPECT_EQ(read.entries, (std::vector<std::string>{"a|", "b|zero"}));
}

} // namespace
} // namespace glossik
