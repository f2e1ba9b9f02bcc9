// The window's search over several glossaries with a TBX file among them:
// the TBX file is streamed, so its hits must cross the batches it is
// searched in with their rows and comments intact, and the fallback's
// shorter texts must read it again.

#include "GlossarySearch.h"

#include <QFile>

#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace glossik::formats {
namespace {

struct Hit {
    int64_t row;
    std::string line;
};

class GlossarySearchTest : public ::testing::Test {
protected:
    // Every search looks for text, which must outlive the hook.
    static SearchTextHook TextHook(const std::string& text)
    {
        return {[](void* context, TextEncoding, SearchState& s) {
                    s.SearchText = *static_cast<const std::string*>(context);
                },
                const_cast<std::string*>(&text)};
    }

    void Write(const QString& name, const std::string& bytes)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::vector<Hit> Search(const std::vector<QString>& names, const std::string& text,
                            bool prefix = false)
    {
        std::vector<GlossaryRef> glossaries;
        for (const QString& name : names)
            glossaries.push_back({dir_.filePath(name), QString()});
        SearchState state;
        state.PrefixMode = prefix ? 1 : 0;
        // Texts in ASCII read the same in either encoding.
        const SearchTextHook textFor = TextHook(text);
        std::vector<Hit> hits;
        outcomes_ =
            SearchGlossaries(glossaries, terms_, state, textFor, [&](const GlossaryHit& hit) {
                std::string_view first = hit.first, second = hit.second, comment = hit.comment;
                const HitOrigin& origin = hit.origin;
                // A hit with a place is read back.
                std::string bytes;
                if (origin.place.length != 0) {
                    EXPECT_TRUE(first.empty() && second.empty() && comment.empty());
                    EXPECT_TRUE(origin.file && origin.file->Read(origin.place, state.Encoding,
                                                                 bytes, first, second, &comment));
                    ++placed_;
                }
                std::string line = std::string(first) + "|" + std::string(second);
                if (!comment.empty())
                    line += "|" + std::string(comment);
                hits.push_back({hit.row, line});
            });
        EXPECT_EQ(state.HitCount, static_cast<int64_t>(hits.size()));
        return hits;
    }

    static std::string Concept(const std::string& en, const std::string& ja,
                               const std::string& definition = {})
    {
        std::string xml = "<termEntry>";
        if (!definition.empty())
            xml += "<descrip type=\"definition\">" + definition + "</descrip>";
        return xml + "<langSet xml:lang=\"en\"><tig><term>" + en +
               "</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>" + ja +
               "</term></tig></langSet></termEntry>\n";
    }
    static std::string Document(const std::string& concepts)
    {
        return "<?xml version=\"1.0\"?><martif xml:lang=\"en\"><text><body>\n" + concepts +
               "</body></text></martif>\n";
    }

    QTemporaryDir dir_;
    TermTable terms_;
    std::vector<GlossaryOutcome> outcomes_;
    int placed_ = 0; // hits that came with a place to read them back from
};

TEST_F(GlossarySearchTest, TbxHitsFollowTheTermFileWithTheirComments)
{
    Write("word.txt", "file fairu\r\n");
    Write("g.tbx", Document(Concept("file", "ファイル", "stored data") + Concept("fold", "折る")));
    const std::vector<Hit> hits = Search({"word.txt", "g.tbx"}, "f");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].row, 0);
    EXPECT_EQ(hits[1].row, 1);
    // A file of Japanese and English is read Japanese first in the window.
    EXPECT_EQ(hits[1].line, "ファイル|file|stored data");
    EXPECT_EQ(hits[2].row, 2);
    EXPECT_EQ(hits[2].line, "折る|fold");
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[1].status, LoadStatus::Loaded);
    EXPECT_EQ(outcomes_[1].encoding, TextEncoding::Utf8);
    EXPECT_EQ(outcomes_[1].firstRow, 1);
    EXPECT_EQ(outcomes_[1].hits, 2);
    // The term file's hit can be read back from its place; TBX hits cannot.
    EXPECT_EQ(placed_, 1);
}

TEST_F(GlossarySearchTest, TheFallbackReadsTheTbxFileAgain)
{
    Write("g.tbx", Document(Concept("folder", "フォルダー")));
    // "folderXYZ" finds nothing; its first 6 bytes, read on a second pass,
    // find the entry.
    const std::vector<Hit> hits = Search({"g.tbx"}, "folderXYZ");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].line, "フォルダー|folder");
}

// The window reads a TBX file declared Shift_JIS too, through the
// conversion layer's table; its hits come in UTF-8 like any TBX file's.
TEST_F(GlossarySearchTest, ATbxFileInShiftJisIsRead)
{
    // ファイル in code page 932.
    Write("sjis.tbx", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><martif xml:lang=\"en\">"
                      "<text><body>" +
                          Concept("file", "\x83\x74\x83\x40\x83\x43\x83\x8b") +
                          "</body></text></martif>");
    const std::vector<Hit> hits = Search({"sjis.tbx"}, "file");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].line, "ファイル|file");
    EXPECT_EQ(outcomes_[0].encoding, TextEncoding::Utf8);
}

TEST_F(GlossarySearchTest, HitsAcrossManyBatchesKeepTheirRowsAndComments)
{
    // About 1.6 MB of fields: several batches of the streamed search.
    constexpr int kConcepts = 20000;
    std::string concepts;
    for (int i = 0; i < kConcepts; ++i)
        concepts += Concept("term" + std::to_string(i) + " with some words to fill the batch",
                            "用語" + std::to_string(i) + "番目の訳語と説明のための文",
                            i % 1000 == 7 ? "note " + std::to_string(i) : std::string());
    Write("big.tbx", Document(concepts));
    const std::vector<Hit> all = Search({"big.tbx"}, "term", true);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kConcepts));
    for (std::size_t i = 0; i < all.size(); i += 997)
        EXPECT_EQ(all[i].row, static_cast<int64_t>(i));
    EXPECT_EQ(all[19007].line, "用語19007番目の訳語と説明のための文|"
                               "term19007 with some words to fill the batch|note 19007");
    EXPECT_EQ(all[19008].line, "用語19008番目の訳語と説明のための文|"
                               "term19008 with some words to fill the batch");
    const std::vector<Hit> some = Search({"big.tbx"}, "note 3900", false);
    EXPECT_TRUE(some.empty()); // comments are shown, not searched
    const std::vector<Hit> last = Search({"big.tbx"}, "用語19999番");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].row, 0);
}

TEST_F(GlossarySearchTest, HitsKeptFromManyGlossariesHoldABoundedNumberOfFilesOpen)
{
    // As the window keeps every hit's origin until the next search: past a
    // few dozen glossaries, hits come with their fields instead of a file.
    constexpr int kGlossaries = EntryFile::kMostShared * 2 + 10;
    std::vector<GlossaryRef> glossaries;
    for (int i = 0; i < kGlossaries; ++i) {
        const bool tab = i % 2 == 1;
        const QString name = QStringLiteral("g%1.%2").arg(i).arg(tab ? "tsv" : "txt");
        const std::string n = std::to_string(i);
        Write(name, tab ? "# glossik tab-separated\nword" + n + "\ttarget" + n + "\n"
                        : "word" + n + " target" + n + "\r\n");
        glossaries.push_back({dir_.filePath(name), QString()});
    }
    SearchState state;
    const std::string text = "word";
    const SearchTextHook textFor = TextHook(text);
    std::vector<std::shared_ptr<const EntryFile>> kept;
    std::vector<std::string> lines;
    SearchGlossaries(glossaries, terms_, state, textFor, [&](const GlossaryHit& hit) {
        std::string_view first = hit.first, second = hit.second;
        const HitOrigin& origin = hit.origin;
        std::string bytes;
        if (origin.place.length != 0) {
            EXPECT_TRUE(origin.file->Read(origin.place, state.Encoding, bytes, first, second));
        }
        if (origin.file && std::find(kept.begin(), kept.end(), origin.file) == kept.end())
            kept.push_back(origin.file);
        lines.push_back(std::string(first) + "|" + std::string(second));
    });
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kGlossaries));
    for (int i = 0; i < kGlossaries; ++i)
        EXPECT_EQ(lines[i], "word" + std::to_string(i) + "|target" + std::to_string(i));
    EXPECT_LE(kept.size(), static_cast<std::size_t>(EntryFile::kMostShared));
    EXPECT_GT(kept.size(), 0u);
    // Once they are let go, files can be kept again.
    kept.clear();
    int placedAgain = 0;
    SearchGlossaries(glossaries, terms_, state, textFor,
                     [&](const GlossaryHit& hit) { placedAgain += hit.origin.place.length != 0; });
    EXPECT_GT(placedAgain, 0);
}

#ifndef _WIN32 // a descriptor limit (RLIMIT_NOFILE) is a POSIX room
TEST_F(GlossarySearchTest, KeptFilesLeaveDescriptorsFreeUnderALowLimit)
{
    // A window started under `ulimit -n 64` cannot raise it: the files kept
    // for hits must leave it the descriptors its threads and display need,
    // or GLib aborts it when it makes its next wake-up pipe.
    constexpr int kGlossaries = 200;
    std::vector<GlossaryRef> glossaries;
    for (int i = 0; i < kGlossaries; ++i) {
        const QString name = QStringLiteral("g%1.txt").arg(i);
        Write(name, "word" + std::to_string(i) + " target\r\n");
        glossaries.push_back({dir_.filePath(name), QString()});
    }
    SearchState state;
    const std::string text = "word";
    const SearchTextHook textFor = TextHook(text);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(lowest + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<std::shared_ptr<const EntryFile>> kept;
    int hits = 0;
    SearchGlossaries(glossaries, terms_, state, textFor, [&](const GlossaryHit& hit) {
        ++hits;
        if (hit.origin.file)
            kept.push_back(hit.origin.file);
    });
    std::vector<int> spare;
    for (int fd = 0; spare.size() < 16 && (fd = ::dup(0)) >= 0;)
        spare.push_back(fd);
    const std::size_t free = spare.size();
    for (int fd : spare)
        ::close(fd);
    kept.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(hits, kGlossaries);
    EXPECT_EQ(free, 16u) << "descriptors left beside the kept files";
}
#endif

TEST_F(GlossarySearchTest, ACutTbxFileIsAReadErrorWithItsReason)
{
    std::string cut = Document(Concept("file", "ファイル") + Concept("fold", "折る"));
    cut.resize(cut.find("fold"));
    Write("cut.tbx", cut);
    Write("word.txt", "fold oru\r\n");
    const std::vector<Hit> hits = Search({"cut.tbx", "word.txt"}, "fold");
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[0].status, LoadStatus::ReadError);
    EXPECT_FALSE(outcomes_[0].reason.isEmpty());
    // The next glossary's hits start where the failed one's would have.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].row, 0);
    EXPECT_EQ(hits[0].line, "fold|oru");
}

// Hostile TBX files in the window's search: each ends that glossary with
// its reason, at once, and the next glossary is still searched (deep
// nesting once crashed the window, a FIFO held its search for good).
TEST_F(GlossarySearchTest, AHostileTbxFileEndsWithItsReasonAndTheNextIsSearched)
{
    std::string deep = Document(Concept("fold", "折る"));
    std::string nested;
    for (int i = 0; i < 60000; ++i)
        nested += "<hi>";
    deep.insert(deep.find("</body>"), "<termEntry><note>" + nested);
    Write("deep.tbx", deep);
    std::string square = "<termEntry><langSet xml:lang=\"en\">";
    for (int i = 0; i < 10000; ++i)
        square += "<tig><term>e" + std::to_string(i) + "</term></tig>";
    square += "</langSet><langSet xml:lang=\"ja\">";
    for (int i = 0; i < 10000; ++i)
        square += "<tig><term>j" + std::to_string(i) + "</term></tig>";
    Write("square.tbx", Document(square + "</langSet></termEntry>"));
    Write("word.txt", "fold oru\r\n");
    struct Case {
        const char* file;
        LoadStatus status;
        const char* reason; // empty: none, errno tells
    };
    std::vector<Case> cases{{"deep.tbx", LoadStatus::ReadError, "nested more than 256 deep"},
                            {"square.tbx", LoadStatus::ReadError, "more than 10,000 entries"}};
#ifndef _WIN32 // FIFOs in the file system are POSIX's
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("fifo.tbx")).constData(), 0600), 0);
    cases.push_back({"fifo.tbx", LoadStatus::CannotOpen, ""});
#endif
    for (const Case& c : cases) {
        const std::vector<Hit> hits = Search({c.file, "word.txt"}, "oru");
        ASSERT_EQ(outcomes_.size(), 2u) << c.file;
        EXPECT_EQ(outcomes_[0].status, c.status) << c.file;
        EXPECT_TRUE(outcomes_[0].reason.contains(QString::fromUtf8(c.reason))) << c.file;
        EXPECT_EQ(outcomes_[1].status, LoadStatus::Loaded) << c.file;
        ASSERT_EQ(hits.size(), 1u) << c.file;
        EXPECT_EQ(hits[0].line, "fold|oru") << c.file;
    }
}

} // namespace
} // namespace glossik::formats
