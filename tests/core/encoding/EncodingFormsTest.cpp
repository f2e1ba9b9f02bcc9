// The same glossary saved as code page 932, UTF-8 (with and without a mark)
// and UTF-16 (both byte orders) must give the same hits, in the same order,
// with the same texts, and the same final search text after the fallback.
// Files are generated as code page 932 from characters that survive the
// trip through Unicode, converted with the shared conversion layer, and
// every form is searched through the table, the file and a pipe; the
// answers are compared as Unicode.

#include "glossik/Cp932Encoding.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include "PipeFeed.h"
#include "ProcessIo.h"
#include "formats/TermParser.h"
#include "source/StreamingLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::test {
namespace {

struct Answer {
    std::vector<std::string> hits; // "row|left|right", as Unicode
    int64_t hitCount = 0;
    std::string finalText;
    bool operator==(const Answer&) const = default;
};

struct Form {
    const char* name;
    std::string bytes;
    TextEncoding text; // what the search works on
};

std::string Utf16Form(const std::string& cp932, bool bigEndian)
{
    const std::u16string units = encoding::ToUtf16(cp932);
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::vector<Form> Forms(const std::string& cp932)
{
    const std::string utf8 = encoding::ToUtf8(cp932);
    // A file whose text is ASCII only is read as code page 932 without a
    // mark, which for ASCII is the same.
    std::size_t mark = 0;
    const TextEncoding plain = DetectFileEncoding(utf8, mark) == FileEncoding::Utf8
                                   ? TextEncoding::Utf8
                                   : TextEncoding::Cp932;
    return {{"code page 932", cp932, TextEncoding::Cp932},
            {"UTF-8", utf8, plain},
            {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8},
            {"UTF-16 LE", Utf16Form(cp932, false), TextEncoding::Utf8},
            {"UTF-16 BE", Utf16Form(cp932, true), TextEncoding::Utf8}};
}

std::string AsUnicode(std::string_view bytes, TextEncoding e)
{
    return e == TextEncoding::Utf8 ? std::string(bytes) : encoding::ToUtf8(bytes);
}

std::string SearchTextFor(const std::string& typed, TextEncoding e)
{
    return (e == TextEncoding::Utf8 ? encoding::Utf8SearchTextFromUtf8(typed)
                                    : encoding::SearchTextFromUtf8(typed))
        .value_or("?");
}

template <class SearchFn>
Answer RunForm(const std::string& typed, int32_t mode, TextEncoding e, SearchFn&& search)
{
    SearchState state{SearchTextFor(typed, e), mode, -7};
    Answer out;
    search(state, [&](int64_t row, std::string_view l, std::string_view r) {
        out.hits.push_back(std::to_string(row) + "|" + AsUnicode(l, e) + "|" + AsUnicode(r, e));
    });
    out.hitCount = state.HitCount;
    out.finalText = AsUnicode(state.SearchText, state.Encoding);
    EXPECT_EQ(state.Encoding, e);
    return out;
}

// Code page 932 pieces that come back unchanged from Unicode, or, for the
// characters with several codes, come back as the one the search matches.
class FormGenerator {
public:
    explicit FormGenerator(std::uint32_t seed) : rng_(seed) {}

    std::size_t Below(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    std::string Piece()
    {
        static const std::vector<std::string> pieces = {
            // separators, CR, Ctrl-Z, zero
            " ", "\t", "\n", "\r\n", "\v", "\f", "  \t", "\r", "\r", "\x1A", std::string(1, '\0'),
            // plain bytes
            "a", "b", "A", "B", "z", "Z", "_", "_", "\\", "\x7F", "\x01",
            // double-byte characters whose trail byte looks like ASCII:
            // ダ ー 濬 表 ソ ア ヂ Ａ ａ
            "\x83\x5F", "\x81\x5F", "\xE0\x5F", "\x95\x5C", "\x83\x5C", "\x83\x41", "\x83\x61",
            "\x82\x41", "\x82\x61",
            // letters that lower-case, and neighbours just outside
            "\x82\x60", "\x82\x79", "\x82\x81", "\x82\x9A", "\x82\x5F", "\x83\x9F", "\x83\xB6",
            "\x83\xBF", "\x83\xD6", "\x84\x40", "\x84\x46", "\x84\x4E", "\x84\x60", "\x84\x70",
            "\x84\x76", "\x84\x91", "\x84\x61",
            // half-width katakana
            "\xA1", "\xB1", "\xB2", "\xDF", "\xDE",
            // characters with more than one code: ≒, ∵, 髙, ⅰ, ￢
            "\x81\xE0", "\x87\x90", "\x81\xE6", "\x87\x9A", "\xFB\xFC", "\xFA\x40", "\xEE\xEF",
            "\x81\xCA", "\xFA\x54",
            // kanji, kana, the wave dash's code
            "\x8C\x9F", "\x8D\xF5", "\x82\xA0", "\x81\x60"};
        return pieces[Below(pieces.size())];
    }

    std::string File()
    {
        std::string file;
        const bool longFields = Below(3) == 0;
        const std::size_t pieces = Below(longFields ? 150 : 60);
        for (std::size_t i = 0; i < pieces; ++i)
            file += longFields && Below(10) < 7 ? std::string(1, "abAB_"[Below(5)]) : Piece();
        return file;
    }

    // A typed text (UTF-8): a piece of a field with its letter case flipped
    // here and there, sometimes lengthened so that only a cut finds it, or
    // random pieces.
    std::string Typed(const std::vector<std::string>& fields)
    {
        std::u32string text;
        if (fields.empty() || Below(4) == 0) {
            std::string cp932;
            for (std::size_t n = 1 + Below(6); n > 0; --n)
                cp932 += Piece();
            text = Decode(cp932);
        } else {
            std::u32string field = Decode(fields[Below(fields.size())]);
            if (field.empty())
                field.push_back(U'a');
            const std::size_t start = Below(2) ? 0 : Below(field.size());
            text = field.substr(start, 1 + Below(8));
            for (char32_t& c : text)
                if (Below(2))
                    c = Flip(c);
            if (Below(3) == 0)
                text += Decode(Piece() + Piece() + Piece());
        }
        std::string out;
        for (char32_t c : text) {
            // Separators and zero never stand in a typed text that matters.
            if (c <= 0x20)
                c = U'x';
            Put(c, out);
        }
        return out.empty() ? "a" : out;
    }

private:
    static std::u32string Decode(const std::string& cp932)
    {
        std::u32string out;
        for (std::size_t i = 0, w = 0; i < cp932.size(); i += w)
            out += encoding::DecodeAt(cp932, i, w);
        return out;
    }

    static void Put(char32_t c, std::string& out)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    static char32_t Flip(char32_t c)
    {
        auto swap = [&](char32_t lowFirst, char32_t lowLast, char32_t distance) -> char32_t {
            if (c >= lowFirst && c <= lowLast)
                return c - distance;
            if (c >= lowFirst - distance && c <= lowLast - distance)
                return c + distance;
            return 0;
        };
        for (auto [first, last, distance] :
             {std::tuple<char32_t, char32_t, char32_t>{U'a', U'z', 0x20},
              {0xFF41, 0xFF5A, 0x20},
              {0x03B1, 0x03C9, 0x20},
              {0x0430, 0x044F, 0x20}})
            if (char32_t flipped = swap(first, last, distance); flipped && flipped != 0x03A2)
                return flipped;
        if (c == 0x0451 || c == 0x0401)
            return c ^ 0x0050;
        return c;
    }

    std::mt19937 rng_;
};

std::vector<std::string> Fields(const std::string& cp932)
{
    TermTable table;
    table.LoadTermBytes(cp932);
    std::vector<std::string> out;
    for (int32_t i = 0; i < table.EntryCount(); ++i) {
        out.emplace_back(table.LeftFields(i));
        out.emplace_back(table.RightFields(i));
    }
    return out;
}

class EncodingFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id too: the same test run at once from another build
        // (another worktree's ctest) must not write over this file.
        path_ = std::filesystem::temp_directory_path() /
                ("glossik-forms-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(::getpid()) + ".txt");
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Every form of one file against its code page 932 form; false on the
    // first difference, having reported it.
    bool Check(FormGenerator& gen, const std::string& cp932, bool streamed)
    {
        // Half-width katakana pairs such as 0xDF 0xB1 are valid UTF-8 too: a
        // file of nothing else is the rare one the rule misjudges, which
        // --encoding is for.
        std::size_t mark = 0;
        if (DetectFileEncoding(cp932, mark) != FileEncoding::Cp932)
            return true;
        const std::vector<Form> forms = Forms(cp932);
        const std::vector<std::string> fields = Fields(cp932);
        for (int t = 0; t < 4; ++t) {
            const std::string typed = gen.Typed(fields);
            for (const int32_t mode : {0, 1}) {
                TermTable base;
                base.LoadTermBytes(cp932, FileEncoding::Cp932);
                const Answer want = RunForm(typed, mode, TextEncoding::Cp932,
                                            [&](auto& s, auto&& r) { SearchTerms(base, s, r); });
                for (const Form& form : forms) {
                    const std::string what = std::string(form.name) + " form, text \"" + typed +
                                             "\" mode " + std::to_string(mode);
                    TermTable table;
                    table.LoadTermBytes(form.bytes, FileEncoding::Detect);
                    EXPECT_EQ(table.Encoding(), form.text) << what;
                    const Answer viaTable = RunForm(typed, mode, form.text, [&](auto& s, auto&& r) {
                        SearchTerms(table, s, r);
                    });
                    if (viaTable != want) {
                        ADD_FAILURE() << "table differs: " << what;
                        return false;
                    }
                    if (!streamed)
                        continue;
                    std::ofstream(path_, std::ios::binary) << form.bytes;
                    const Answer viaFile = RunForm(typed, mode, form.text, [&](auto& s, auto&& r) {
                        EXPECT_EQ(SearchTermFile(path_.string(), s, r), LoadStatus::Loaded);
                    });
                    const Answer viaPipe = RunForm(typed, mode, form.text, [&](auto& s, auto&& r) {
                        EXPECT_EQ(SearchPiped(form.bytes, s, r), LoadStatus::Loaded);
                    });
                    if (viaFile != want || viaPipe != want) {
                        ADD_FAILURE()
                            << (viaFile != want ? "file" : "pipe") << " differs: " << what;
                        return false;
                    }
                }
            }
        }
        return true;
    }

    std::filesystem::path path_;
};

TEST_F(EncodingFormsTest, EveryFormGivesWhatTheCodePageFormGives)
{
    FormGenerator gen(20261215);
    int failures = 0;
    for (int i = 0; i < 1000 && failures < 3; ++i)
        if (!Check(gen, gen.File(), i % 6 == 0))
            ++failures;
}

// Long entries judged as they stream by, and tiny reads, on every form.
TEST_F(EncodingFormsTest, EveryFormGivesTheSameThroughTinyReads)
{
    FormGenerator gen(99);
    int failures = 0;
    const std::pair<std::size_t, std::size_t> limits[] = {{4, 7}, {0, 1}, {16, 5}, {9, 64}};
    for (int i = 0; i < 200 && failures < 3; ++i) {
        const auto [longEntry, readSize] = limits[i % 4];
        detail::SetStreamingLimits(longEntry, readSize);
        if (!Check(gen, gen.File(), true))
            ++failures;
    }
    detail::SetStreamingLimits();
}

TEST(Detection, FollowsTheMarkThenTheContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        FileEncoding want;
        std::size_t mark;
    } cases[] = {
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a b\n",
         FileEncoding::Utf8, 3},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", FileEncoding::Utf8, 3},
        {"UTF-16 LE mark",
         "\xFF\xFE"
         "a\0",
         FileEncoding::Utf16, 2},
        {"UTF-16 BE mark alone", "\xFE\xFF", FileEncoding::Utf16, 2},
        {"valid UTF-8", "\xE7\x94\xA8\xE8\xAA\x9E term\n", FileEncoding::Utf8, 0},
        {"ASCII only", "term word\n", FileEncoding::Cp932, 0},
        {"empty", "", FileEncoding::Cp932, 0},
        {"code page 932", "\x97\x70\x8C\xEA term\n", FileEncoding::Cp932, 0},
        // 0xE3 0x81 0x82 is あ in UTF-8, and also a code page 932 file's
        // "縺・": valid at the start, wrong later.
        {"code page 932 that begins like UTF-8", "\xE3\x81\x82 x \x82\xA0\n", FileEncoding::Cp932,
         0},
        {"UTF-8 cut in a character", "\xE7\x94\xA8\xE8\xAA", FileEncoding::Cp932, 0},
        {"overlong form", "\xC0\xAF x", FileEncoding::Cp932, 0},
        {"surrogate", "\xED\xA0\x80 x", FileEncoding::Cp932, 0},
        // What follows the first Ctrl-Z is not text.
        {"UTF-8 then Ctrl-Z then other bytes", "\xE7\x94\xA8 a\x1A\x82", FileEncoding::Utf8, 0},
        // Longer runs, which the check takes eight bytes or a character at
        // a time before the careful way.
        {"long UTF-8", "abcdefghij \xE7\x94\xA8\xE8\xAA\x9E\xC3\xA9 klmnopqrstu \xF0\x9F\x98\x80 v",
         FileEncoding::Utf8, 0},
        {"long, then a wrong continuation", "abcdefghij \xE7\x94\xA8\xE8\x2A\x9E klmnopqrstu",
         FileEncoding::Cp932, 0},
        {"long, then a surrogate", "abcdefghij \xE7\x94\xA8\xED\xA0\x80 klmnopqrstu",
         FileEncoding::Cp932, 0},
        {"long, then code page 932 kana", "abcdefghij \xE7\x94\xA8 \x83\x65\x83\x58 klmnop",
         FileEncoding::Cp932, 0},
        {"ASCII then Ctrl-Z then UTF-8", "a b\x1A\xE7\x94\xA8", FileEncoding::Cp932, 0},
    };
    for (const Case& c : cases) {
        std::size_t mark = 99;
        EXPECT_EQ(DetectFileEncoding(c.bytes, mark), c.want) << c.name;
        EXPECT_EQ(mark, c.mark) << c.name;
    }
}

// A regular file is searched in the encoding its first bytes suggest while
// the rest is checked as it is read; hits wait until the check decides. A
// file that shows the other encoding only far in must still give what a
// whole look gives: the table's answer, through every road of the stream
// (whole reads, tiny reads, entries too long to hold).
TEST(Detection, AFileShowingItsEncodingLateIsSearchedInIt)
{
    std::string ascii;
    for (int i = 0; ascii.size() < 40000; ++i)
        ascii += "word" + std::to_string(i) + " entry_" + std::to_string(i % 7) + "\n";
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC \xE3\x81\xAB entry\n"; // 日本 に
    const std::string cp932 = "\x93\xFA\x96\x7B \x82\xC9 entry\n";
    const std::string longEntry = std::string(200000, 'L') + " entry_long\n";
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding want;
    } cases[] = {
        {"ASCII, then UTF-8", ascii + utf8 + ascii, TextEncoding::Utf8},
        {"UTF-8, then code page 932", utf8 + ascii + cp932 + ascii, TextEncoding::Cp932},
        {"UTF-8, then a long entry, then code page 932", utf8 + ascii + longEntry + cp932,
         TextEncoding::Cp932},
        {"ASCII, then a long entry, then UTF-8", ascii + longEntry + utf8, TextEncoding::Utf8},
        {"UTF-8, then Ctrl-Z, then code page 932", utf8 + ascii + "\x1A" + cp932,
         TextEncoding::Utf8},
        {"ASCII only", ascii + longEntry + ascii, TextEncoding::Cp932},
        {"ASCII, then Ctrl-Z, then UTF-8", ascii + "\x1A" + utf8 + ascii, TextEncoding::Cp932},
        {"ASCII, then a long entry holding UTF-8", ascii + std::string(150000, 'L') + utf8,
         TextEncoding::Utf8},
        {"UTF-8 cut at the very end", utf8 + ascii + "\xE6\x97", TextEncoding::Cp932},
    };
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-late-" + std::to_string(::getpid()) + ".txt");
    const std::pair<std::size_t, std::size_t> limits[] = {
        {64 * 1024, SIZE_MAX}, {64 * 1024, 777}, {100, 4096}};
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        // The reference: the whole text read into the table, then searched.
        TermTable table;
        ASSERT_EQ(table.LoadTermFile(path.string()), LoadStatus::Loaded);
        ASSERT_GT(table.EntryCount(), 0);
        EXPECT_EQ(table.Encoding(), c.want) << c.name;
        const std::string nihon =
            c.want == TextEncoding::Utf8 ? "\xE6\x97\xA5\xE6\x9C\xAC" : "\x93\xFA\x96\x7B";
        for (const std::string& text : {std::string("entry"), nihon, std::string("entry_3x")}) {
            for (const int32_t mode : {0, 1}) {
                SearchState viaTable{text, mode, 0};
                std::vector<std::string> want;
                SearchTerms(table, viaTable,
                            [&](int64_t row, std::string_view l, std::string_view r) {
                                want.push_back(std::to_string(row) + "|" + std::string(l) + "|" +
                                               std::string(r));
                            });
                // A table searched before its text is read streams the file.
                TermTable pending;
                ASSERT_EQ(pending.LoadTermFile(path.string()), LoadStatus::Loaded);
                SearchState viaPending{text, mode, 0};
                std::vector<std::string> gotPending;
                // Each hit once, in order: rows as they come.
                SearchTerms(pending, viaPending,
                            [&](int64_t row, std::string_view l, std::string_view r) {
                                gotPending.push_back(std::to_string(row) + "|" + std::string(l) +
                                                     "|" + std::string(r));
                            });
                EXPECT_EQ(gotPending, want) << c.name << ", text " << text << ", mode " << mode;
                EXPECT_EQ(pending.Encoding(), c.want) << c.name;
                for (const auto& [longEntryBytes, readSize] : limits) {
                    detail::SetStreamingLimits(longEntryBytes, readSize);
                    SearchState streamed{text, mode, 0};
                    std::vector<std::string> got;
                    EXPECT_EQ(
                        SearchTermFile(path.string(), streamed,
                                       [&](int64_t row, std::string_view l, std::string_view r) {
                                           got.push_back(std::to_string(row) + "|" +
                                                         std::string(l) + "|" + std::string(r));
                                       }),
                        LoadStatus::Loaded);
                    EXPECT_EQ(streamed.Encoding, c.want) << c.name;
                    EXPECT_EQ(got, want) << c.name << ", text " << text << ", mode " << mode
                                         << ", reads of " << readSize;
                    EXPECT_EQ(streamed.SearchText, viaTable.SearchText) << c.name;
                    SearchState counted{text, mode, 0};
                    EXPECT_EQ(SearchTermFile(
                                  path.string(), counted,
                                  [](int64_t, std::string_view, std::string_view) {},
                                  HitDetail::RowOnly),
                              LoadStatus::Loaded);
                    EXPECT_EQ(counted.HitCount, viaTable.HitCount) << c.name << ", text " << text;
                }
                detail::SetStreamingLimits();
            }
        }
        EXPECT_GT(c.bytes.size(), std::size_t{32} << 10)
            << "the case must reach past the first look";
    }
    std::filesystem::remove(path);
}

// A table remembers what the last whole search found a file to be, while
// the file stays as it was; a file rewritten in place, even to the same
// size, is judged afresh.
// Loads the file into table afresh and searches it: the hits and the
// encoding the table settled on.
std::pair<int64_t, TextEncoding> LoadAndCount(TermTable& table, const std::filesystem::path& path,
                                              const std::string& text)
{
    EXPECT_EQ(table.LoadTermFile(path.string()), LoadStatus::Loaded);
    SearchState state{text, 0, 0};
    SearchTerms(table, state, [](int64_t, std::string_view, std::string_view) {});
    return {state.HitCount, table.Encoding()};
}

TEST(Detection, AnUnchangedFileKeepsItsVerdictAndAChangedOneIsJudgedAgain)
{
    std::string ascii;
    while (ascii.size() < 40000)
        ascii += "word entry\n";
    const std::string utf8 = ascii + "\xE6\x97\xA5\xE6\x9C\xAC x\n"; // 日本
    std::string cp932 = ascii + "\x93\xFA\x96\x7B x\n";              // 日本, padded
    cp932.resize(utf8.size(), '\n');
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-verdict-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << utf8;
    // Only a file left alone for a few seconds has its verdict kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    TermTable table;
    auto search = [&](const std::string& text) { return LoadAndCount(table, path, text); };
    const std::string nihon8 = "\xE6\x97\xA5\xE6\x9C\xAC";
    const std::string nihon932 = "\x93\xFA\x96\x7B";
    EXPECT_EQ(search(nihon8), std::make_pair(int64_t{1}, TextEncoding::Utf8));
    EXPECT_EQ(search(nihon8), std::make_pair(int64_t{1}, TextEncoding::Utf8)); // kept
    EXPECT_EQ(search("entry").first, static_cast<int64_t>(ascii.size() / 11));
    {
        std::fstream same(path, std::ios::binary | std::ios::in | std::ios::out);
        same << cp932;
    }
    EXPECT_EQ(search(nihon932), std::make_pair(int64_t{1}, TextEncoding::Cp932));
    std::filesystem::remove(path);
}

// A change written through a shared mapping may leave the file's size and
// times as they were: the kept verdict also answers for the first bytes.
TEST(Detection, AVerdictIsNotKeptForFirstBytesChangedThroughAMapping)
{
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC x\nword entry\n"; // 日本
    std::string cp932 = "\x93\xFA\x96\x7B x\nword entry\n";              // 日本, padded
    cp932.resize(utf8.size(), '\n');
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-mapped-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << utf8;
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, utf8.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // The page is made writable now; a later write through it finds it so
    // and changes no time stamp.
    std::memcpy(mapped, utf8.data(), utf8.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    struct stat before {};
    ::fstat(fd, &before);
    TermTable table;
    auto search = [&](const std::string& text) { return LoadAndCount(table, path, text); };
    EXPECT_EQ(search("\xE6\x97\xA5\xE6\x9C\xAC"), std::make_pair(int64_t{1}, TextEncoding::Utf8));
    std::memcpy(mapped, cp932.data(), cp932.size());
    struct stat after {};
    ::fstat(fd, &after);
    const bool timesKept = after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                           after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                           after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
    if (timesKept) {
        EXPECT_EQ(search("\x93\xFA\x96\x7B"), std::make_pair(int64_t{1}, TextEncoding::Cp932));
    }
    ::munmap(mapped, utf8.size());
    ::close(fd);
    std::filesystem::remove(path);
    if (!timesKept)
        GTEST_SKIP() << "this file system stamped the write through the mapping";
}

TEST(Detection, MarksAreNotPartOfTheFirstField)
{
    using namespace std::string_literals;
    for (const std::string& file : {"\xEF\xBB\xBF"
                                    "ab cd\n"s,
                                    "\xFF\xFE"
                                    "a\0b\0 \0c\0d\0"s,
                                    "\xFE\xFF\0a\0b\0 \0c\0d"s}) {
        TermTable table;
        table.LoadTermBytes(file, FileEncoding::Detect);
        ASSERT_EQ(table.EntryCount(), 1);
        EXPECT_EQ(table.LeftFields(0), "ab");
        EXPECT_EQ(table.RightFields(0), "cd");
    }
    TermTable markOnly;
    markOnly.LoadTermBytes("\xEF\xBB\xBF", FileEncoding::Detect);
    EXPECT_EQ(markOnly.EntryCount(), 0);
}

// Characters the code page cannot hold are found in a UTF-8 file, and count
// two for the fallback's cuts; half-width katakana count one.
TEST(Utf8Text, CharactersBeyondTheCodePageAreSearchableAndCountTwo)
{
    const std::string file = "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82 smile\n"
                             "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4 kana\n";
    TermTable table;
    table.LoadTermBytes(file, FileEncoding::Detect);
    ASSERT_EQ(table.Encoding(), TextEncoding::Utf8);
    struct Case {
        std::string text;
        std::string finalText;
        int64_t hits;
    } cases[] = {
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
        // 2+2+2+2 > 6: cut to three, which finds it
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82", 1},
        // ｱｲｳｴｵｶｷ is 7: cut to 6, then 4, which finds it
        {"\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4\xEF\xBD\xB5\xEF\xBD\xB6\xEF\xBD\xB7",
         "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4", 1},
        // a continuation byte alone never matches inside a character
        {"\x98\x81", "\x98\x81", 0},
    };
    for (const Case& c : cases) {
        SearchState state{c.text, 0, 0};
        SearchTerms(table, state, [](int64_t, std::string_view, std::string_view) {});
        EXPECT_EQ(state.HitCount, c.hits) << c.text;
        EXPECT_EQ(state.SearchText, c.finalText) << c.text;
    }
}

TEST(Utf8Text, TypedCounterpartsFindWhatTheCodePageShows)
{
    // A typed WAVE DASH finds the FULLWIDTH TILDE that 0x8160 shows.
    EXPECT_EQ(encoding::Utf8SearchTextFromUtf8("\xE3\x80\x9C").value_or(""), "\xEF\xBD\x9E");
    // Decomposed が is composed first.
    EXPECT_EQ(encoding::Utf8SearchTextFromUtf8("\xE3\x81\x8B\xE3\x82\x99").value_or(""),
              "\xE3\x81\x8C");
    EXPECT_EQ(encoding::Utf8SearchTextFromUtf8("\xF0\x9F\x98\x80").value_or(""),
              "\xF0\x9F\x98\x80");
    EXPECT_FALSE(encoding::Utf8SearchTextFromUtf8("\xE3\x81").has_value());
}

TEST(Detection, AnAsciiTextIsSearchedAtOnceAndTheTextAskedForAgainAtItsFirstOtherByte)
{
    // A file is searched at once while its bytes are ASCII, which read the
    // same in either encoding: the check of the rest waits for the first
    // byte past ASCII, and the search text is then asked for again in the
    // encoding the rest decides, before anything past it is matched.
    std::string ascii;
    for (int i = 0; ascii.size() < (std::size_t{1} << 20); ++i)
        ascii += "word" + std::to_string(i) + " entry_" + std::to_string(i % 7) + "\n";
    const std::string utf8Tail = "\xE6\x97\xA5\xE6\x9C\xAC entryU\n"; // 日本
    const std::string cp932Tail = "\x93\xFA\x96\x7B entryC\n";        // 日本
    struct Context {
        std::vector<TextEncoding> asked;
    };
    const SearchTextHook hook{[](void* c, TextEncoding e, SearchState& s) {
                                  static_cast<Context*>(c)->asked.push_back(e);
                                  s.SearchText =
                                      e == TextEncoding::Utf8 ? "\xE6\x97\xA5" : "\x93\xFA";
                              },
                              nullptr};
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding want;
        std::vector<std::string> hits;
    } cases[] = {
        {"ASCII, then UTF-8", ascii + utf8Tail, TextEncoding::Utf8, {"entryU"}},
        {"ASCII, then code page 932", ascii + cp932Tail, TextEncoding::Cp932, {"entryC"}},
        {"ASCII only", ascii, TextEncoding::Cp932, {}},
    };
    for (const auto& c : cases) {
        for (const int32_t mode : {0, 1}) {
            // A new file each time, whose verdict no search has kept yet.
            const auto path = std::filesystem::temp_directory_path() /
                              ("glossik-ascii-first-" + std::to_string(::getpid()) + "-" +
                               std::to_string(mode) + ".txt");
            std::filesystem::remove(path);
            std::ofstream(path, std::ios::binary) << c.bytes;
            Context context;
            SearchTextHook asking = hook;
            asking.context = &context;
            SearchState state{"typed", mode, 0};
            std::vector<std::string> got;
            const long before = ProcessIo("rchar:");
            ASSERT_EQ(
                SearchTermFile(
                    path.string(), state,
                    [&](int64_t, std::string_view, std::string_view r) { got.emplace_back(r); },
                    HitDetail::Fields, FileEncoding::Detect, asking),
                LoadStatus::Loaded);
            const long read = ProcessIo("rchar:") - before;
            EXPECT_EQ(got, c.hits) << c.name << ", mode " << mode;
            EXPECT_EQ(state.Encoding, c.want) << c.name;
            // Asked in code page 932 first, then once more when the rest
            // turned out UTF-8.
            std::vector<TextEncoding> asked{TextEncoding::Cp932};
            if (c.want == TextEncoding::Utf8)
                asked.push_back(TextEncoding::Utf8);
            EXPECT_EQ(context.asked, asked) << c.name << ", mode " << mode;
            // The ASCII part is read once: by the search, not by a check
            // before it.
            if (before >= 0) {
                EXPECT_LT(read, static_cast<long>(c.bytes.size() * 5 / 4)) << c.name;
            }
            std::filesystem::remove(path);
        }
    }
}

TEST(Utf8Text, StreamingAsksForTheSearchTextOnceTheEncodingIsKnown)
{
    const std::string file = "\xEF\xBB\xBF\xE7\x94\xA8\xE8\xAA\x9E term\n";
    SearchState state{"unused", 0, 0};
    int64_t hits = 0;
    struct Context {
        TextEncoding seen = TextEncoding::Cp932;
        int calls = 0;
    } context;
    SearchTextHook hook{[](void* c, TextEncoding e, SearchState& s) {
                            auto* ctx = static_cast<Context*>(c);
                            ctx->seen = e;
                            ++ctx->calls;
                            s.SearchText = "\xE7\x94\xA8";
                        },
                        &context};
    // Named per process: two test runs at once must not share it.
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-forms-hook-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << file;
    EXPECT_EQ(SearchTermFile(
                  path.string(), state,
                  [&](int64_t, std::string_view, std::string_view) { ++hits; }, HitDetail::Fields,
                  FileEncoding::Detect, hook),
              LoadStatus::Loaded);
    std::filesystem::remove(path);
    EXPECT_EQ(context.calls, 1);
    EXPECT_EQ(context.seen, TextEncoding::Utf8);
    EXPECT_EQ(hits, 1);
}

} // namespace
} // namespace glossik::test
