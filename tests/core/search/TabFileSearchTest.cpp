// A tab-separated file searched where it lies, a piece at a time, must give
// what the same file read whole into a table gives: the same hits, rows,
// comments and fallback, whatever the encoding, wherever the pieces are cut
// and however far on the text shows its encoding.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "index/CpuFeatures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik {
namespace {

// A text typed once, in both encodings a file may have.
struct Typed {
    std::string utf8, cp932;
};

SearchTextHook HookFor(const Typed& typed)
{
    return {[](void* context, TextEncoding encoding, SearchState& state) {
                const auto& t = *static_cast<const Typed*>(context);
                state.SearchText = encoding == TextEncoding::Utf8 ? t.utf8 : t.cp932;
            },
            const_cast<Typed*>(&typed)};
}

struct Outcome {
    std::vector<std::string> hits;
    std::string searched;
    TextEncoding encoding = TextEncoding::Cp932;
};

EntryHitReceiver Collect(Outcome& out)
{
    return [&out](int64_t row, std::string_view first, std::string_view second,
                  std::string_view comment) {
        EXPECT_EQ(row, static_cast<int64_t>(out.hits.size()));
        out.hits.push_back(std::string(first) + "|" + std::string(second) + "|" +
                           std::string(comment));
    };
}

Outcome FromTable(const std::string& bytes, const Typed& typed, bool prefix)
{
    EntryTable table;
    ParseGlossaryBytes(bytes, GlossaryFormat::Tab, table);
    SearchState state;
    state.PrefixMode = prefix ? 1 : 0;
    Outcome out;
    const EntryHitReceiver collect = Collect(out);
    SearchEntries(
        table, state,
        [&](int64_t row, std::string_view left, std::string_view right) {
            collect(row, left, right, table.CommentOf(left));
        },
        HookFor(typed));
    out.searched = state.SearchText;
    out.encoding = table.Encoding();
    return out;
}

Outcome FromFile(const std::filesystem::path& path, const Typed& typed, bool prefix)
{
    SearchState state;
    state.PrefixMode = prefix ? 1 : 0;
    Outcome out;
    EXPECT_EQ(
        SearchGlossaryFile(path.string(), GlossaryFormat::Tab, state, Collect(out), HookFor(typed)),
        LoadStatus::Loaded);
    EXPECT_EQ(state.HitCount, static_cast<int64_t>(out.hits.size()));
    out.searched = state.SearchText;
    out.encoding = state.Encoding;
    return out;
}

class TabFileSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            std::filesystem::temp_directory_path() / ("glossik-tab-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Every text in both modes, file against table.
    void ExpectAlike(const std::string& what, const std::string& bytes,
                     const std::vector<Typed>& texts)
    {
        const auto path = Write("g.tsv", bytes);
        for (const Typed& typed : texts)
            for (bool prefix : {false, true}) {
                const Outcome file = FromFile(path, typed, prefix);
                const Outcome table = FromTable(bytes, typed, prefix);
                EXPECT_EQ(file.encoding, table.encoding) << what << " " << typed.utf8;
                EXPECT_EQ(file.searched, table.searched) << what << " " << typed.utf8;
                EXPECT_EQ(file.hits, table.hits)
                    << what << " " << typed.utf8 << " prefix " << prefix;
            }
    }

    std::filesystem::path dir_;
};

const Typed kNihon{"\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"};                    // 日本
const Typed kSoft{"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88", "\x83\x5C\x83\x74\x83\x67"}; // ソフト
const Typed kGa{"\xE3\x81\x8C", "\x82\xAA"}; // が (a file may write it decomposed)
const std::vector<Typed> kTexts = {
    {"a", "a"},
    {"ab", "ab"},
    {"Table", "Table"},
    {"table", "table"},
    {"abcdefXYZ", "abcdefXYZ"},
    {"\\", "\\"},
    kNihon,
    kSoft,
    kGa,
    {"zzqq", "zzqq"},
};

// Lines of every kind, in the order i picks: enough of them to fill several
// pieces, so that lines are cut by the reads.
std::string Lines(bool utf8, std::size_t bytes)
{
    const Typed nihon = kNihon, soft = kSoft, ga = kGa;
    auto pick = [&](const Typed& t) { return utf8 ? t.utf8 : t.cp932; };
    const std::string decomposedGa = "\xE3\x81\x8B\xE3\x82\x99"; // か + voiced mark
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        switch (i % 9) {
        case 0:
            out += "spreadsheet software\tTable Program\tIT\n";
            break;
        case 1:
            out += "  " + pick(nihon) + "go \t " + pick(soft) + " ab\r\n";
            break;
        case 2:
            out += "# comment\tab\tab\n";
            break;
        case 3:
            out += "abcdefgh" + std::to_string(i) + "\tlong\n";
            break;
        case 4:
            out += "lonely field ab\n";
            break;
        case 5:
            out += "\tno first\n";
            break;
        case 6:
            out += pick(ga) + "\tx\\y\textra\tmore\n";
            break;
        case 7:
            out += (utf8 ? decomposedGa : std::string("ka")) + "\tb\n";
            break;
        case 8:
            out += "tab\tab\tab\tab\n";
            break;
        }
    }
    return out;
}

// Fields after blanks that follow a tab or a line feed, each line a byte
// longer than the last, so that the blanks and the field's first bytes fall
// on every side of a vector step's edge.
std::string BlanksAtEveryEdge()
{
    const char* const blanks[] = {"", " ", "  ", "\r ", " \v\f "};
    std::string out;
    for (std::size_t i = 0; i < 200; ++i) {
        const std::string pad = blanks[i % 5];
        out += pad + (i % 2 ? "ab" : "xy") + std::string(i % 67, 'x') + "\t" + pad +
               (i % 3 ? "Table" : "ab") + std::string(i % 5, ' ') + "\t" + pad + "abc\n";
    }
    return out;
}

TEST_F(TabFileSearchTest, PiecesGiveWhatTheWholeTableGives)
{
    const std::string longLine = "long " + std::string(600 * 1024, 'x') + "ab\tend\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"code page 932 over several pieces", Lines(false, 700 * 1024)},
        {"UTF-8 over several pieces", Lines(true, 700 * 1024)},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + Lines(true, 40 * 1024)},
        {"a line longer than two pieces",
         Lines(true, 300 * 1024) + longLine + Lines(true, 10 * 1024)},
        {"no line feed at the end", Lines(false, 1000) + "last\tab"},
        {"a Ctrl-Z in a later piece ends the text",
         Lines(true, 300 * 1024) + "ab\x1A\tafter\n" + Lines(false, 1000)},
        {"a zero byte ends a field's text",
         std::string("ab\0cd\tx ab\n0 abcdefgh\tz\0ab\tab\0\n", 30) + Lines(false, 1000)},
        {"blanks before fields at every vector edge", BlanksAtEveryEdge()},
        {"nothing but comments", "# a\tb\n# ab\n"},
        {"empty", ""},
        // The first bytes do not decide the encoding; later text does.
        {"UTF-8 head, a code page 932 byte far on",
         Lines(true, 40 * 1024) + "\x93\xFA\x96\x7B\tlate\n" + Lines(true, 1000)},
        {"ASCII head, UTF-8 far on", std::string(40 * 1024, '#') + "\n" + Lines(true, 40 * 1024)},
    };
    // Every instruction set the scans may take here.
    for (const detail::InstructionSet set : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(set);
        for (const Case& c : cases)
            ExpectAlike(c.what, c.bytes, kTexts);
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

TEST_F(TabFileSearchTest, PrefixSearchFindsEveryCaseOfATextsSecondByte)
{
    // Code page 932 letters whose lowering changes their second byte, next
    // to ASCII ones, as fields of every kind and as texts.
    const std::vector<Typed> words = {
        {"\xEF\xBD\x81\xEF\xBD\x82", "\x82\x81\x82\x82"}, // ａｂ
        {"\xEF\xBC\xA1", "\x82\x60"},                     // Ａ
        {"\xEF\xBD\x81", "\x82\x81"},                     // ａ
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "\x82\x60\x82\x61"}, // ＡＢ
        {"t\xEF\xBC\xA1", "t\x82\x60"},                   // tＡ
        {"\xEF\xBC\xB4o", "\x82\x73o"},                   // Ｔo
        {"tO", "tO"},
        {"To", "To"},
        {"\xCE\xB1", "\x83\xBF"},                 // α
        {"\xCE\x91", "\x83\x9F"},                 // Α
        {"\xD0\x81", "\x84\x46"},                 // Ё
        {"\xD1\x91", "\x84\x76"},                 // ё
        {"\xD0\x96\xD1\x83", "\x84\x47\x84\x85"}, // Жу
        {"\xD0\xB6\xD0\xA3", "\x84\x77\x84\x54"}, // жУ
        {"\xD0\xAF\xD1\x8F", "\x84\x60\x84\x91"}, // Яя
        {"\xD1\x8F", "\x84\x91"},                 // я
        kNihon,
    };
    std::string bytes;
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = 0; j < words.size(); ++j)
            bytes += words[i].cp932 + std::string(j % 3, 'x') + "\t" + std::string(i % 3, ' ') +
                     words[j].cp932 + "z\t" + words[(i + j) % words.size()].cp932 + "\n";
    ExpectAlike("letters of both cases, code page 932", bytes, words);
}

TEST_F(TabFileSearchTest, ManyHitsOfAFileDecidedAtItsEndComeOnceInOrder)
{
    // Many megabytes of hits in a file whose first bytes suggest UTF-8: it
    // is UTF-8, or its last line makes it code page 932.
    std::string bytes;
    while (bytes.size() < (18u << 20))
        bytes += "\xC3\xA9t\xC3\xA9 " + std::to_string(bytes.size()) + "\tsummer a\n";
    ExpectAlike("many hits, UTF-8", bytes, {{"a", "a"}});
    ExpectAlike("many hits, code page 932 at the end", bytes + "\x93\xFA\tjapanese a\n",
                {{"a", "a"}});
}

TEST_F(TabFileSearchTest, ACancelLetsNoHitThrough)
{
    std::string lines, rows;
    for (int i = 0; i < 100000; ++i) {
        lines += "term" + std::to_string(i) + "\tword\n";
        rows += "term" + std::to_string(i) + ",word\n";
    }
    struct Case {
        const char* what;
        std::string name, bytes;
        GlossaryFormat format;
    };
    const std::vector<Case> cases = {
        {"code page 932", "a.tsv", lines, GlossaryFormat::Tab},
        // The encoding decided by a check of the whole text first.
        {"UTF-8 judged", "b.tsv", "\xC3\xA9\t\xC3\xA9\n" + lines, GlossaryFormat::Tab},
        {"CSV", "c.csv", rows, GlossaryFormat::Csv},
    };
    for (const Case& c : cases) {
        const auto path = Write(c.name, c.bytes);
        for (const int32_t prefix : {0, 1}) {
            std::atomic<bool> cancel{false};
            SearchState state;
            state.SearchText = "term";
            state.PrefixMode = prefix;
            state.Cancel = &cancel;
            int64_t seen = 0;
            errno = 0;
            EXPECT_EQ(SearchGlossaryFile(path.string(), c.format, state,
                                         [&](int64_t, auto, auto, auto) {
                                             ++seen;
                                             cancel = true;
                                         }),
                      LoadStatus::ReadError)
                << c.what;
            EXPECT_EQ(errno, ECANCELED) << c.what;
            EXPECT_EQ(seen, 1) << c.what << " prefix " << prefix;
        }
    }
}

TEST_F(TabFileSearchTest, ReportsWhatCannotBeRead)
{
    SearchState state;
    state.SearchText = "a";
    Outcome out;
    EXPECT_EQ(SearchGlossaryFile((dir_ / "missing.tsv").string(), GlossaryFormat::Tab, state,
                                 Collect(out)),
              LoadStatus::CannotOpen);
    EXPECT_TRUE(out.hits.empty());
}

} // namespace
} // namespace glossik
