// TBX glossaries: versions 2 and 3, the languages an entry pairs, comments,
// and documents that try to make the reader load or expand what it must not.

#include "TbxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace glossik::formats {
namespace {

// Reads the XML into a fresh table and flattens each entry to "first|second" or
// "first|second|comment", so a test can compare whole lists, order included. The entries are
// returned even when the expected status is an error, which lets a test count what was kept before
// the failure.
std::vector<std::string> Entries(const std::string& xml, const TbxLanguages& languages = {},
                                 LoadStatus expected = LoadStatus::Loaded)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    std::string error;
    EXPECT_EQ(ReadTbxBytes(xml, languages, table, error), expected) << error;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        std::string line = std::string(table.First(i)) + "|" + std::string(table.Second(i));
        if (!table.Comment(i).empty())
            line += "|" + std::string(table.Comment(i));
        out.push_back(line);
    }
    return out;
}

// Entry c1 has two English terms, one Japanese and one German, with a definition above the
// languages. Entry c2 has its term in the nested ntig form, its language as en-US and its note
// inside the language section. Entry c3 has a single language, so it can form no pair. Tests
// depend on these counts and on the id of c3.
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

// Japanese comes first here, both as the document's language and as the first section, so the
// default pairing runs the other way round from the version 2 sample.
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
    // Each term of the first language is paired with each of the second: two English terms and one
    // Japanese give c1 two entries, both repeating its definition. German, the third language, is
    // left out, and c3 adds nothing.
    EXPECT_EQ(Entries(kVersion2), (std::vector<std::string>{
                                      "spreadsheet software|表計算ソフト|A program for tables",
                                      "spreadsheet|表計算ソフト|A program for tables",
                                      "file|ファイル|not a rasp",
                                  }));
}

TEST(Tbx, NamedLanguagesInEitherOrder)
{
    // Only c1 has a German term, so c2 drops out instead of falling back to another language.
    EXPECT_EQ(Entries(kVersion2, {"ja", "de"}),
              (std::vector<std::string>{"表計算ソフト|Tabellenkalkulation|A program for tables"}));
    // The first name given fills the first field, whatever the order in the document. Upper-case
    // JA matches ja, and en matches the en-US section of c2.
    EXPECT_EQ(Entries(kVersion2, {"JA", "en"}),
              (std::vector<std::string>{"表計算ソフト|spreadsheet software|A program for tables",
                                        "表計算ソフト|spreadsheet|A program for tables",
                                        "ファイル|file|not a rasp"}));
}

TEST(Tbx, VersionThree)
{
    // The one Japanese term is repeated for each of the two English ones, in document order.
    EXPECT_EQ(Entries(kVersion3), (std::vector<std::string>{"ファイル|file|保存する単位",
                                                            "ファイル|document|保存する単位"}));
    EXPECT_EQ(
        Entries(kVersion3, {"en", "ja"}),
        (std::vector<std::string>{"file|ファイル|保存する単位", "document|ファイル|保存する単位"}));
}

TEST(Tbx, NoDtdOrExternalEntityIsLoaded)
{
    // Each target holds a marker: a reader that followed a reference would
    // bring it into a term.
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("LEAKED");
    // Closing writes out QFile's buffer, so the marker is on disk before the parse.
    secret.close();
    QFile dtd(dir.filePath("evil.dtd"));
    ASSERT_TRUE(dtd.open(QIODevice::WriteOnly));
    dtd.write("<!ENTITY fromdtd \"LEAKED\">");
    dtd.close();
    const std::string url = QUrl::fromLocalFile(dir.path()).toString().toStdString();
    // Three kinds of entity: ext points to a file, fromdtd is declared only in the outside DTD,
    // and inner has its text in the document itself. Only inner can be expanded without loading
    // anything, hence "a" with nothing after it, and "kept".
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE martif SYSTEM \"" + url +
        "/evil.dtd\" [\n <!ENTITY ext SYSTEM \"" + url +
        "/secret.txt\">\n <!ENTITY inner \"kept\">\n]>\n"
        "<martif xml:lang=\"en\"><text><body><termEntry>"
        "<langSet xml:lang=\"en\"><tig><term>a&ext;&fromdtd;</term></tig></langSet>"
        "<langSet xml:lang=\"ja\"><tig><term>&inner;</term></tig></langSet>"
        "</termEntry></body></text></martif>";
    // The references that would need loading are passed over; the rest of
    // the entry stands.
    EXPECT_EQ(Entries(xml), std::vector<std::string>{"a|kept"});
    // A well-formed document with a DTD is read; the DTD itself is not.
    const std::string withDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE martif SYSTEM \"" + url +
                                "/evil.dtd\" [<!ENTITY inner \"kept\">]>\n"
                                "<martif xml:lang=\"en\"><text><body><termEntry>"
                                "<langSet xml:lang=\"en\"><tig><term>a</term></tig></langSet>"
                                "<langSet xml:lang=\"ja\"><tig><term>&inner;</term></tig></langSet>"
                                "</termEntry></body></text></martif>";
    EXPECT_EQ(Entries(withDtd), std::vector<std::string>{"a|kept"});
}

// Each entity holds ten references to the one before, so l9 would grow to 10^9 copies of "ha",
// about 2 GB of text from a document of well under a kilobyte.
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
    // Called directly, not through Entries, because the error text is checked here as well.
    EntryTable table;
    std::string error;
    EXPECT_EQ(ReadTbxBytes(xml, {}, table, error), LoadStatus::ReadError);
    EXPECT_FALSE(error.empty());
    // The only entry is the one that fails, so no half-expanded term may reach the table.
    EXPECT_EQ(table.Size(), 0u);
}

TEST(Tbx, BrokenXmlKeepsTheEntriesBefore)
{
    // The c3 start tag is 19 characters long, so adding 30 cuts 11 characters into the langSet tag
    // after it. Entries c1 and c2 are complete by then and give the three pairs expected below.
    const std::string cut = kVersion2.substr(0, kVersion2.find("<termEntry id=\"c3\">") + 30);
    EXPECT_EQ(Entries(cut, {}, LoadStatus::ReadError).size(), 3u);
}

TEST(Tbx, AFileThatIsNotThere)
{
    // A file that cannot be opened has its own status, distinct from the ReadError given for
    // broken XML.
    EntryTable table;
    std::string error;
    EXPECT_EQ(ReadTbxFile("/nonexistent/g.tbx", {}, table, error), LoadStatus::CannotOpen);
}

// A given-up search stops the reader between two tokens: a sink that has
// Stopped gets nothing more; one that never stops gets every entry.
TEST(Tbx, AStoppedSinkStopsTheRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("client.tbx"));
    {
        // The inner block ends the file's life, which flushes and closes it before the reader
        // opens it by name.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kVersion2.data(), static_cast<qint64>(kVersion2.size()));
    }
    const std::string name = QFile::encodeName(path).toStdString();
    // Counts entries without keeping them and reports itself stopped once the count reaches the
    // limit. With a limit of 0 it is stopped before the first entry.
    class CountingSink final : public EntrySink {
    public:
        explicit CountingSink(std::size_t stopAfter) : stopAfter_(stopAfter) {}
        void Add(std::string_view, std::string_view, std::string_view) override { ++added; }
        bool Stopped() const override { return added >= stopAfter_; }
        std::size_t added = 0;

    private:
        std::size_t stopAfter_;
    };
    const std::size_t all = Entries(kVersion2).size();
    // With a single entry, a sink stopping after one would already have them all, and the
    // less-than check below could not hold.
    ASSERT_GT(all, 1u);
    // The sample gives three entries, so the limits are 0, 1 and 4; the last is never reached and
    // the read must run to its end.
    for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, all + 1}) {
        CountingSink sink(stopAfter);
        std::string error;
        // Cleared on each round so that an ECANCELED seen afterwards was set by this read and not
        // left by the one before.
        errno = 0;
        const LoadStatus status = ReadTbxFile(name, {}, sink, error);
        if (stopAfter <= all) {
            EXPECT_EQ(status, LoadStatus::ReadError) << stopAfter;
            // The status is the same as for broken XML; errno is what tells a cancelled read
            // apart.
            EXPECT_EQ(errno, ECANCELED) << stopAfter;
            // Not compared with stopAfter itself: one concept can give several pairs, as c1 does,
            // so the sink may receive more than its limit before the reader next asks.
            EXPECT_LT(sink.added, all) << stopAfter;
        } else {
            EXPECT_EQ(status, LoadStatus::Loaded) << error;
            EXPECT_EQ(sink.added, all);
        }
    }
}

} // namespace
} // namespace glossik::formats
