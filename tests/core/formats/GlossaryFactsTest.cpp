// A glossary's facts for the window's list: form, encoding, entries and a
// TBX file's languages, as a search would take them; a FIFO or a folder is
// refused without being opened, and a cancel ends the reading.

#include "glossik/GlossaryFacts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace glossik {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own: SetUp makes it, Write puts files in it, and TearDown
// takes it away with whatever the test left there.
class GlossaryFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps apart runs that go on at the same time, and the test's name keeps
        // apart the tests of one run.
        dir_ = fs::temp_directory_path() /
               ("glossik-facts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps CR LF and zero bytes as given. The stream is a temporary, closed at the
    // end of its statement, so the file is complete before its path is returned.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

struct FactsCase {
    const char* what;
    const char* name;
    // A std::string, since a UTF-16 text holds zero bytes: that case gives its length, 2 for the
    // mark and 5 characters of 2 bytes, 12 in all.
    std::string bytes;
    GlossaryFormat format;
    // Apart from the format, because a UTX file is a Tab file with this set.
    bool utx;
    FileEncoding encoding;
    // Entries, not lines: the UTX case has three lines, two of them starting with #, and counts 1.
    int64_t entries;
    // In the order the file first names them. It stays empty for a form other than TBX, even for
    // UTX, whose first line names two languages.
    std::vector<std::string> languages;
};

// One concept of three languages. The file's own language, en, pairs with the first other one, ja:
// 2 terms by 1 gives 2 entries. The German term adds a language but no entry.
const std::string kTbx = "<?xml version=\"1.0\"?><martif xml:lang=\"en\"><text><body>"
                         "<termEntry><langSet xml:lang=\"en\"><tig><term>file</term></tig>"
                         "<tig><term>document</term></tig></langSet>"
                         "<langSet xml:lang=\"ja\"><tig><term>\xE6\x9B\xB8\xE9\xA1\x9E</term>"
                         "</tig></langSet><langSet xml:lang=\"de\"><tig><term>Datei</term></tig>"
                         "</langSet></termEntry></body></text></martif>";

TEST_F(GlossaryFactsTest, EachFormAsASearchTakesIt)
{
    // The files of plain ASCII without a mark (UTX, CSV, empty) are expected as code page 932;
    // UTF-8 has to show itself by its bytes.
    const FactsCase cases[] = {
        {"term file, code page 932",
         "word.txt",
         "file \x83\x74\x83\x40\x83\x43\x83\x8B\r\na b\r\n",
         GlossaryFormat::Plain,
         false,
         FileEncoding::Cp932,
         2,
         {}},
        {"term file, UTF-8",
         "word.txt",
         "file \xE3\x83\x95\r\n",
         GlossaryFormat::Plain,
         false,
         FileEncoding::Utf8,
         1,
         {}},
        {"term file, UTF-16",
         "word.txt",
         std::string("\xFF\xFE"
                     "a\0 \0b\0\r\0\n\0",
                     12),
         GlossaryFormat::Plain,
         false,
         FileEncoding::Utf16,
         1,
         {}},
        {"tab-separated",
         "team.tsv",
         "# tab-separated\nfile\t\xE3\x83\x95\tnote\nx\ty\n",
         GlossaryFormat::Tab,
         false,
         FileEncoding::Utf8,
         2,
         {}},
        {"UTX",
         "client.utx",
         "#UTX 1.20; en-US/ja-JP\n#src\ttgt\nfile\tfile2\n",
         GlossaryFormat::Tab,
         true,
         FileEncoding::Cp932,
         1,
         {}},
        {"CSV with a header",
         "list.csv",
         "source,target\nfile,\"a, b\"\nx,y\nz,w\n",
         GlossaryFormat::Csv,
         false,
         FileEncoding::Cp932,
         3,
         {}},
        // Two English terms paired with one Japanese; German is named too.
        {"TBX",
         "client.tbx",
         kTbx,
         GlossaryFormat::Tbx,
         false,
         FileEncoding::Utf8,
         2,
         {"en", "ja", "de"}},
        // The content decides against the name.
        {"TBX named .txt",
         "client.txt",
         kTbx,
         GlossaryFormat::Tbx,
         false,
         FileEncoding::Utf8,
         2,
         {"en", "ja", "de"}},
        {"empty", "empty.txt", "", GlossaryFormat::Plain, false, FileEncoding::Cp932, 0, {}},
    };
    for (const FactsCase& c : cases) {
        const GlossaryFacts facts = ReadGlossaryFacts(Write(c.name, c.bytes));
        // The empty file too is Loaded, with 0 entries: having nothing in it is no error.
        EXPECT_EQ(facts.status, LoadStatus::Loaded) << c.what;
        EXPECT_EQ(facts.form.format, c.format) << c.what;
        EXPECT_EQ(facts.form.utx, c.utx) << c.what;
        EXPECT_EQ(facts.encoding, c.encoding) << c.what;
        EXPECT_EQ(facts.entries, c.entries) << c.what;
        EXPECT_EQ(facts.languages, c.languages) << c.what;
        // Three cases use the name word.txt, so each file goes before the next is written.
        fs::remove(dir_ / c.name);
    }
}

TEST_F(GlossaryFactsTest, NothingButARegularFileIsOpened)
{
    const std::string fifo = (dir_ / "pipe.tsv").string();
    // An ASSERT, for without the FIFO the next call would meet a missing path and test something
    // else.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer: opening it as a reader would wait for ever.
    GlossaryFacts facts = ReadGlossaryFacts(fifo);
    EXPECT_EQ(facts.status, LoadStatus::CannotOpen);
    // The three refusals share one status, and the error number tells them apart: EINVAL here,
    // EISDIR for a folder, ENOENT for a missing file.
    EXPECT_EQ(facts.error, EINVAL);
    facts = ReadGlossaryFacts(dir_.string());
    EXPECT_EQ(facts.status, LoadStatus::CannotOpen);
    EXPECT_EQ(facts.error, EISDIR);
    facts = ReadGlossaryFacts((dir_ / "gone.txt").string());
    EXPECT_EQ(facts.status, LoadStatus::CannotOpen);
    EXPECT_EQ(facts.error, ENOENT);
}

TEST_F(GlossaryFactsTest, ABrokenTbxSaysWhyAndAHostileOneIsBounded)
{
    GlossaryFacts facts =
        ReadGlossaryFacts(Write("broken.tbx", "<?xml version=\"1.0\"?><martif><text><body>"));
    // The text ends with its elements still open, which fails the reading and leaves a reason in
    // words.
    EXPECT_EQ(facts.status, LoadStatus::ReadError);
    EXPECT_FALSE(facts.reason.empty());
    // Thousands of languages: a few are named, every entry still counted.
    std::string many = "<?xml version=\"1.0\"?><martif><text><body>";
    // Each concept has a single section in a language of its own, a0 to a4999.
    for (int i = 0; i < 5000; ++i)
        many += "<termEntry><langSet xml:lang=\"a" + std::to_string(i) +
                "\"><tig><term>t</term></tig></langSet></termEntry>";
    many += "</body></text></martif>";
    facts = ReadGlossaryFacts(Write("many.tbx", many));
    EXPECT_EQ(facts.status, LoadStatus::Loaded) << facts.reason;
    // The list stops at 64 and keeps those met first, hence a0 at its front.
    EXPECT_EQ(facts.languages.size(), 64u);
    EXPECT_EQ(facts.languages.front(), "a0");
}

TEST_F(GlossaryFactsTest, ACancelEndsTheReading)
{
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "a\tb\n";
    // Set before the call, so the outcome doesn't hang on timing.
    const std::atomic<bool> cancel{true};
    const GlossaryFacts facts = ReadGlossaryFacts(Write("big.tsv", big), {}, &cancel);
    EXPECT_EQ(facts.status, LoadStatus::ReadError);
    // A cancel shares ReadError with real failures; ECANCELED is what tells a caller that the
    // reading was given up.
    EXPECT_EQ(facts.error, ECANCELED);
}

} // namespace
} // namespace glossik
