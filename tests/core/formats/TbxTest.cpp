// TBX glossaries: versions 2 and 3, the languages an entry pairs, comments,
// documents that try to make the reader load or expand what it must not,
// and the bounds that keep a hostile file from holding a search.

#include "formats/TbxEntries.h"
#include "formats/TbxReader.h"

#include "glossik/Cp932Encoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glossik {
namespace {

using detail::TbxLimits;

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           ("glossik-tbx-" + std::to_string(std::hash<std::string>{}(name)) + "-" + name);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A URL of a local file, as a DOCTYPE names it.
std::string FileUrl(const std::filesystem::path& path)
{
    std::string url = "file://";
    const std::string generic = path.generic_string();
    if (!generic.starts_with('/'))
        url += '/';
    return url + generic;
}

using test::Entries;

const std::string kVersion2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en">
 <martifHeader><fileDesc><sourceDesc><p>test</p></sourceDesc></fileDesc></martifHeader>
 <text><body>
  <termEntry id="c1">
   <descripGrp><descrip type="definition">A program for tables</descrip></descripGrp>
   <langSet xml:lang="en"><tig><term>spreadsheet software</term></tig>
     <tig><term>spreadsheet</term></tig></langSet>
   <langSet xml:lang="ja"><tig><term>表計算ソフト</term><termNote type="partOfSpeech">noun</termNote></tig></langSet>
   <langSet xml:lang="de"><tig><term>Tabellenkalkulation</term></tig></langSet>
  </termEntry>
  <termEntry id="c2">
   <langSet xml:lang="en-US"><ntig><termGrp><term>file</term></termGrp></ntig>
     <note>not a rasp</note></langSet>
   <langSet xml:lang="ja"><tig><term>ファイル</term></tig></langSet>
  </termEntry>
  <termEntry id="c3"><langSet xml:lang="en"><tig><term>lonely</term></tig></langSet></termEntry>
 </body></text>
</martif>)";

const std::string kVersion3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<tbx type="TBX-Basic" style="dca" xml:lang="ja" xmlns="urn:iso:std:iso:30042:ed-2">
 <tbxHeader><fileDesc><sourceDesc><p>v3</p></sourceDesc></fileDesc></tbxHeader>
 <text><body>
  <conceptEntry id="k1">
   <descrip type="definition">保存する単位</descrip>
   <langSec xml:lang="ja"><termSec><term>ファイル</term></termSec></langSec>
   <langSec xml:lang="en"><termSec><term>file</term></termSec><termSec><term>document</term></termSec></langSec>
  </conceptEntry>
 </body></text>
</tbx>)";

TEST(Tbx, VersionTwoPairsTheFirstLanguageWithTheNext)
{
    EXPECT_EQ(Entries(kVersion2), (std::vector<std::string>{
                                      "spreadsheet software|表計算ソフト|A program for tables",
                                      "spreadsheet|表計算ソフト|A program for tables",
                                      "file|ファイル|not a rasp",
                                  }));
}

TEST(Tbx, NamedLanguagesInEitherOrder)
{
    EXPECT_EQ(Entries(kVersion2, {"ja", "de"}),
              (std::vector<std::string>{"表計算ソフト|Tabellenkalkulation|A program for tables"}));
    EXPECT_EQ(Entries(kVersion2, {"JA", "en"}),
              (std::vector<std::string>{"表計算ソフト|spreadsheet software|A program for tables",
                                        "表計算ソフト|spreadsheet|A program for tables",
                                        "ファイル|file|not a rasp"}));
}

TEST(Tbx, VersionThree)
{
    EXPECT_EQ(Entries(kVersion3), (std::vector<std::string>{"ファイル|file|保存する単位",
                                                            "ファイル|document|保存する単位"}));
    EXPECT_EQ(
        Entries(kVersion3, {"en", "ja"}),
        (std::vector<std::string>{"file|ファイル|保存する単位", "document|ファイル|保存する単位"}));
}

// A file declared in code page 932 under any of its names is read through
// the caller's table: double-byte characters, half-width katakana and the
// byte 0x5C as a backslash. Without a table, or with a pair it has no
// character for, the file is reported.
TEST(Tbx, CodePage932ThroughTheCallersTable)
{
    const auto xml = [](const std::string& name, const std::string& japanese) {
        return "<?xml version=\"1.0\" encoding=\"" + name +
               "\"?><martif xml:lang=\"en\"><text><body><termEntry>"
               "<langSet xml:lang=\"en\"><tig><term>file\\</term></tig></langSet>"
               "<langSet xml:lang=\"ja\"><tig><term>" +
               japanese + "</term></tig></langSet></termEntry></body></text></martif>";
    };
    // ファイル in code page 932, then the half-width ｱ.
    const std::string file = "\x83\x74\x83\x40\x83\x43\x83\x8b\xb1";
    const TbxOptions withTable{{}, {}, &encoding::DecodeAt};
    for (const char* name : {"Shift_JIS", "windows-31j", "CP932", "x-sjis"})
        EXPECT_EQ(Entries(xml(name, file), withTable),
                  std::vector<std::string>{
                      "file\\|\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xef\xbd\xb1"})
            << name;
    std::string reason;
    EXPECT_EQ(Entries(xml("Shift_JIS", file), {}, LoadStatus::ReadError, &reason),
              std::vector<std::string>{});
    EXPECT_NE(reason.find("unknown encoding"), std::string::npos) << reason;
    EXPECT_EQ(Entries(xml("EUC-JP", file), withTable, LoadStatus::ReadError, &reason),
              std::vector<std::string>{});
    // A lead byte followed by no trail byte.
    EXPECT_EQ(Entries(xml("Shift_JIS", "\x83\x20"), withTable, LoadStatus::ReadError, &reason),
              std::vector<std::string>{});
    EXPECT_FALSE(reason.empty());
}

TEST(Tbx, NoDtdOrExternalEntityIsLoaded)
{
    // Each target holds a marker: a reader that followed a reference would
    // bring it into a term.
    const auto secret = TempPath("secret.txt"), dtd = TempPath("evil.dtd");
    WriteFile(secret, "LEAKED");
    WriteFile(dtd, "<!ENTITY fromdtd \"LEAKED\">");
    const std::string termEntry =
        "<martif xml:lang=\"en\"><text><body><termEntry>"
        "<langSet xml:lang=\"en\"><tig><term>a&fromdtd;</term></tig></langSet>"
        "<langSet xml:lang=\"ja\"><tig><term>kept</term></tig></langSet>"
        "</termEntry></body></text></martif>";
    // A document naming a DTD is read; the DTD is not, and what only it
    // would declare is passed over.
    EXPECT_EQ(Entries("<?xml version=\"1.0\"?>\n<!DOCTYPE martif SYSTEM \"" + FileUrl(dtd) +
                      "\">\n" + termEntry),
              std::vector<std::string>{"a|kept"});
    // Entities declared in the file itself, to be loaded from elsewhere
    // or not, are refused before any reference to them: nothing is read.
    for (const std::string& declared :
         {"<!ENTITY ext SYSTEM \"" + FileUrl(secret) + "\">", std::string("<!ENTITY ext \"x\">"),
          "<!ENTITY % param SYSTEM \"" + FileUrl(dtd) + "\"> %param;"}) {
        std::string reason;
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [\n" + declared + "\n]>\n" + termEntry;
        EXPECT_EQ(Entries(xml, {}, LoadStatus::ReadError, &reason), std::vector<std::string>{})
            << declared;
        EXPECT_NE(reason.find("declares the entity"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("LEAKED"), std::string::npos) << reason;
    }
    // Other declarations in the file's own DTD are no entity: read.
    std::string plain = termEntry;
    plain.erase(plain.find("&fromdtd;"), 9);
    EXPECT_EQ(
        Entries("<?xml version=\"1.0\"?>\n<!DOCTYPE martif [<!ELEMENT martif ANY>]>\n" + plain),
        std::vector<std::string>{"a|kept"});
    std::filesystem::remove(secret);
    std::filesystem::remove(dtd);
}

TEST(Tbx, BillionLaughsStopsWithAnError)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [\n <!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 9; ++i) {
        xml += " <!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">\n";
    }
    xml += "]>\n<martif xml:lang=\"en\"><text><body><termEntry>"
           "<langSet xml:lang=\"en\"><tig><term>&l9;</term></tig></langSet>"
           "<langSet xml:lang=\"ja\"><tig><term>x</term></tig></langSet>"
           "</termEntry></body></text></martif>";
    EntryTable table;
    std::string error;
    EXPECT_EQ(ReadTbxBytes(xml, {}, table, error), LoadStatus::ReadError);
    EXPECT_NE(error.find("declares the entity 'l0'"), std::string::npos) << error;
    EXPECT_EQ(table.Size(), 0u);
}

TEST(Tbx, BrokenXmlKeepsTheEntriesBefore)
{
    const std::string cut = kVersion2.substr(0, kVersion2.find("<termEntry id=\"c3\">") + 30);
    EXPECT_EQ(Entries(cut, {}, LoadStatus::ReadError).size(), 3u);
}

TEST(Tbx, AFileThatIsNotThere)
{
    EntryTable table;
    std::string error;
    EXPECT_EQ(ReadTbxFile("/nonexistent/g.tbx", {}, table, error), LoadStatus::CannotOpen);
}

// A given-up search stops the reader between two pieces: a sink that has
// Stopped gets nothing more; one that never stops gets every entry.
class CountingSink final : public EntrySink {
public:
    explicit CountingSink(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    void Add(std::string_view, std::string_view, std::string_view) override { ++added; }
    bool Stopped() const override { return added >= stopAfter_; }
    std::size_t added = 0;

private:
    std::size_t stopAfter_;
};

TEST(Tbx, AStoppedSinkStopsTheRead)
{
    // Concepts over several pieces, so that the read has a piece to stop at.
    std::string xml = "<martif xml:lang=\"en\"><text><body>";
    std::size_t all = 0;
    while (xml.size() < 4 * TbxLimits::kPiece) {
        xml += "<termEntry><langSet xml:lang=\"en\"><tig><term>t" + std::to_string(all) +
               "</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>x</term></tig>"
               "</langSet></termEntry>\n";
        ++all;
    }
    xml += "</body></text></martif>";
    const auto path = TempPath("client.tbx");
    WriteFile(path, xml);
    for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, all + 1}) {
        CountingSink sink(stopAfter);
        std::string error;
        errno = 0;
        const LoadStatus status = ReadTbxFile(path.string(), {}, sink, error);
        if (stopAfter <= all) {
            EXPECT_EQ(status, LoadStatus::ReadError) << stopAfter;
            EXPECT_EQ(errno, ECANCELED) << stopAfter;
            EXPECT_LT(sink.added, all) << stopAfter;
        } else {
            EXPECT_EQ(status, LoadStatus::Loaded) << error;
            EXPECT_EQ(sink.added, all);
        }
    }
    std::filesystem::remove(path);
}

// A term's text is made one line: white space (Unicode's too) trimmed and
// each run one blank; the text of elements inside a term is the term's.
TEST(Tbx, TermTextIsSimplified)
{
    const std::string xml =
        "<martif xml:lang=\"en\"><text><body><termEntry>"
        "<note>\n  two\tlines\n  of note </note>"
        "<langSet xml:lang=\"en\"><tig><term>\xe3\x80\x80 spread<hi>sheet</hi>\r\n soft "
        "</term></tig></langSet>"
        "<langSet xml:lang=\"ja\"><tig><term>\xe8\xa1\xa8\xc2\xa0\xc2\xa0\xe8\xa8\x88</term>"
        "</tig></langSet></termEntry></body></text></martif>";
    EXPECT_EQ(Entries(xml), std::vector<std::string>{
                                "spreadsheet soft|\xe8\xa1\xa8 \xe8\xa8\x88|two lines of note"});
}

// A generated document: head, then what fill gives until size bytes, then
// tail. What a hostile file would hold, without making it.
struct Generated {
    std::string head;
    char fill;
    std::uint64_t size;
    std::string tail;
    std::uint64_t given = 0;

    std::int64_t operator()(char* dst, std::size_t max)
    {
        std::size_t n = 0;
        while (n < max && given < size) {
            if (given < head.size())
                dst[n] = head[given];
            else if (given >= size - tail.size())
                dst[n] = tail[given - (size - tail.size())];
            else
                dst[n] = fill;
            ++n;
            ++given;
        }
        return static_cast<std::int64_t>(n);
    }
};

const std::string kHead = "<martif xml:lang=\"en\"><text><body><termEntry>"
                          "<langSet xml:lang=\"en\"><tig><term>first</term></tig></langSet>"
                          "<langSet xml:lang=\"ja\"><tig><term>x</term></tig></langSet>"
                          "</termEntry>";

// A gigabyte in one token (a term, an attribute, a comment, text between
// concepts): the read ends within a few pieces of the bound or of the stop,
// wherever the token is, by the bytes it took.
struct LongTokenCase {
    const char* name;
    std::string open; // where the long token starts
    char fill;
    std::string close;
    std::size_t stopAfter; // entries before the sink stops
    const char* reason;    // empty: the sink's stop ends it
};

class TbxLongToken : public ::testing::TestWithParam<LongTokenCase> {};

TEST_P(TbxLongToken, EndsWithinAFewPieces)
{
    const LongTokenCase& c = GetParam();
    constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;
    Generated source{kHead + c.open, c.fill, kGigabyte, c.close + "</body></text></martif>"};
    CountingSink sink(c.stopAfter);
    std::string error;
    errno = 0;
    const LoadStatus status = detail::ReadTbx(std::ref(source), {}, sink, error);
    EXPECT_EQ(status, LoadStatus::ReadError);
    EXPECT_EQ(sink.added, 1u);
    if (*c.reason) {
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_LE(source.given, TbxLimits::kText + 2 * TbxLimits::kPiece);
    } else {
        EXPECT_EQ(errno, ECANCELED);
        EXPECT_LE(source.given, 2 * TbxLimits::kPiece);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, TbxLongToken,
    ::testing::Values(LongTokenCase{"Term", "<termEntry><langSet xml:lang=\"en\"><tig><term>", 'a',
                                    "</term></tig></langSet></termEntry>", SIZE_MAX,
                                    "a term longer than 1 MiB"},
                      LongTokenCase{"Note", "<termEntry><note>", 'a', "</note></termEntry>",
                                    SIZE_MAX, "a note or definition longer than 1 MiB"},
                      LongTokenCase{"Attribute", "<termEntry id=\"", 'a', "\"></termEntry>",
                                    SIZE_MAX, "a piece of markup longer than 1 MiB"},
                      LongTokenCase{"Comment", "<!--", 'a', "-->", SIZE_MAX,
                                    "a piece of markup longer than 1 MiB"},
                      LongTokenCase{"TextStopped", "<p>", 'a', "</p>", 1, ""},
                      LongTokenCase{"TermStopped",
                                    "<termEntry><langSet xml:lang=\"en\"><tig><term>", 'a',
                                    "</term></tig></langSet></termEntry>", 1, ""}),
    [](const ::testing::TestParamInfo<LongTokenCase>& info) { return info.param.name; });

// Elements nested 60,000 deep (a file of half a megabyte) end the read with
// the bound's reason, and the concepts before it stand; 256 levels are read.
TEST(Tbx, DeepNestingEndsWithAReason)
{
    const auto nested = [](int levels) {
        std::string xml = kHead + "<termEntry><langSet xml:lang=\"en\"><tig><term>";
        const int inside = levels - 7; // under martif, text, body, termEntry, langSet, tig, term
        for (int i = 0; i < inside; ++i)
            xml += "<hi>";
        xml += "deep";
        for (int i = 0; i < inside; ++i)
            xml += "</hi>";
        return xml + "</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>y</term></tig>"
                     "</langSet></termEntry></body></text></martif>";
    };
    EXPECT_EQ(Entries(nested(TbxLimits::kDepth)), (std::vector<std::string>{"first|x", "deep|y"}));
    std::string reason;
    EXPECT_EQ(Entries(nested(TbxLimits::kDepth + 1), {}, LoadStatus::ReadError, &reason),
              std::vector<std::string>{"first|x"});
    EXPECT_NE(reason.find("nested more than 256 deep"), std::string::npos) << reason;
    EXPECT_EQ(Entries(nested(60000), {}, LoadStatus::ReadError, &reason),
              std::vector<std::string>{"first|x"});
    EXPECT_NE(reason.find("nested more than 256 deep"), std::string::npos) << reason;
}

// One termEntry pairs each term of one language with each of the other's, up
// to 10,000 entries; 10,000 × 10,000 terms would give a hundred million:
// the read ends at that termEntry with a reason, before any of its entries.
TEST(Tbx, ACrossProductBeyondTheBoundEndsWithAReason)
{
    const auto termEntry = [](int firsts, int seconds) {
        std::string xml = kHead + "<termEntry><langSet xml:lang=\"en\">";
        for (int i = 0; i < firsts; ++i)
            xml += "<tig><term>e" + std::to_string(i) + "</term></tig>";
        xml += "</langSet><langSet xml:lang=\"ja\">";
        for (int i = 0; i < seconds; ++i)
            xml += "<tig><term>j" + std::to_string(i) + "</term></tig>";
        return xml + "</langSet></termEntry></body></text></martif>";
    };
    EXPECT_EQ(Entries(termEntry(100, 100)).size(), 1u + 10000u);
    EXPECT_EQ(Entries(termEntry(10000, 1)).size(), 1u + 10000u);
    for (const auto& [firsts, seconds] : {std::pair{10000, 10000}, std::pair{101, 100}}) {
        std::string reason;
        EXPECT_EQ(Entries(termEntry(firsts, seconds), {}, LoadStatus::ReadError, &reason),
                  std::vector<std::string>{"first|x"});
        EXPECT_NE(reason.find("more than 10,000 entries"), std::string::npos) << reason;
    }
}

// What one termEntry holds and hands on is bounded in bytes too: a long note
// repeated with each of many entries, and many long terms.
TEST(Tbx, AConceptsBytesAreBounded)
{
    const std::string note(TbxLimits::kText - 1, 'n');
    std::string xml = kHead + "<termEntry><note>" + note + "</note><langSet xml:lang=\"en\">";
    for (int i = 0; i < 100; ++i)
        xml += "<tig><term>e" + std::to_string(i) + "</term></tig>";
    xml += "</langSet><langSet xml:lang=\"ja\"><tig><term>j</term></tig></langSet></termEntry>";
    std::string reason;
    EXPECT_EQ(Entries(xml + "</body></text></martif>", {}, LoadStatus::ReadError, &reason),
              std::vector<std::string>{"first|x"});
    EXPECT_NE(reason.find("more than 64 MiB of entries"), std::string::npos) << reason;

    xml = kHead + "<termEntry><langSet xml:lang=\"de\">";
    const std::string term(TbxLimits::kText - 1, 't');
    for (int i = 0; i < 17; ++i)
        xml += "<tig><term>" + term + "</term></tig>";
    EXPECT_EQ(Entries(xml + "</langSet></termEntry></body></text></martif>", {},
                      LoadStatus::ReadError, &reason),
              std::vector<std::string>{"first|x"});
    EXPECT_NE(reason.find("more than 16 MiB of text"), std::string::npos) << reason;
}

// The expansion of a large entity half a million times (a file of 1.5 MB)
// is refused at its declaration: the reader takes one piece, not the file.
TEST(Tbx, AnEntityIsRefusedBeforeItsReferences)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [<!ENTITY big \"" +
                      std::string(4000, 'a') +
                      "\">]>\n<martif><text><body><termEntry>"
                      "<langSet xml:lang=\"en\"><tig><term>";
    for (int i = 0; i < 500000; ++i)
        xml += "&big;";
    xml += "</term></tig></langSet></termEntry></body></text></martif>";
    std::size_t taken = 0;
    CountingSink sink;
    std::string error;
    EXPECT_EQ(detail::ReadTbx(
                  [&](char* dst, std::size_t max) {
                      const std::size_t n = std::min(max, xml.size() - taken);
                      std::memcpy(dst, xml.data() + taken, n);
                      taken += n;
                      return static_cast<std::int64_t>(n);
                  },
                  {}, sink, error),
              LoadStatus::ReadError);
    EXPECT_NE(error.find("declares the entity 'big'"), std::string::npos) << error;
    EXPECT_EQ(taken, TbxLimits::kPiece);
    EXPECT_EQ(sink.added, 0u);
}

// Output that fails inside the sink (a full disk, no memory) is thrown
// through the reader, not lost in expat, and the read ends.
TEST(Tbx, WhatTheSinkThrowsReachesTheCaller)
{
    class Throwing final : public EntrySink {
    public:
        void Add(std::string_view, std::string_view, std::string_view) override
        {
            throw std::runtime_error("output lost");
        }
    } sink;
    std::string error;
    EXPECT_THROW(ReadTbxBytes(kVersion2, {}, sink, error), std::runtime_error);
}

} // namespace
} // namespace glossik
