// EUC-JP beside code page 932: its codes turned into UTF-8, told from code
// page 932 (and UTF-16 without a mark) by content alone, and a glossary in
// EUC-JP finding what its code page 932 copy finds, on every road.

#include "glossik/Cp932Encoding.h"
#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include "PipeFeed.h"
#include "encoding/EucJpText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik::test {
namespace {

using namespace std::string_literals;

// Converts either in one call or one byte per call. The two must agree, so the converter has to
// keep an unfinished code from one Feed to the next: fed singly, the bytes B4 and C1 yield nothing
// until the second arrives, then 漢.
std::string ToUtf8(std::string_view eucJp, bool pieceByPiece = false)
{
    detail::EucJpToUtf8 convert;
    std::string out;
    if (pieceByPiece)
        for (const char c : eucJp)
            convert.Feed(&c, 1, out);
    else
        convert.Feed(eucJp.data(), eucJp.size(), out);
    convert.Finish(out);
    return out;
}

// Decodes UTF-8 into code points for the two encoders below. It checks nothing, so the text must
// be well formed: a sequence cut at the end would be read past the view.
std::u32string Codes(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two, three
        // or four bytes. For 漢 (E6 BC A2), E6 leaves 6, then 6 << 6 | 0x3C is 0x1BC, and 0x1BC <<
        // 6 | 0x22 is U+6F22.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// UTF-8 as EUC-JP, from the table itself read backwards.
std::string EucJpOf(std::string_view utf8)
{
    // Built on the first call and kept. emplace never replaces an entry, so a character reachable
    // by several codes keeps the first one met: the lower cell, and within one cell the two-byte
    // code before the one led by 0x8F.
    static const std::map<char32_t, std::string> codes = [] {
        std::map<char32_t, std::string> m;
        for (int a = 0xA1; a <= 0xFE; ++a)
            for (int b = 0xA1; b <= 0xFE; ++b) {
                const auto ua = static_cast<unsigned char>(a), ub = static_cast<unsigned char>(b);
                // A zero means the cell holds no character, so it stays out of the map. The last
                // argument picks the set: false for plain two-byte codes, true for those after
                // 0x8F.
                if (const char32_t c = detail::EucJpCharacter(ua, ub, false))
                    m.emplace(c, std::string{static_cast<char>(a), static_cast<char>(b)});
                if (const char32_t c = detail::EucJpCharacter(ua, ub, true))
                    m.emplace(c, "\x8F"s + static_cast<char>(a) + static_cast<char>(b));
            }
        // Half-width katakana run in step with Unicode, so an offset is enough: 0xB1 is 0x10 past
        // 0xA1 and gives U+FF71, ｱ, written as 8E B1.
        for (int k = 0xA1; k <= 0xDF; ++k)
            m.emplace(char32_t(0xFF61 + (k - 0xA1)), "\x8E"s + static_cast<char>(k));
        return m;
    }();
    std::string out;
    // at() throws for a character with no EUC-JP code, so a test with unsuitable text fails
    // instead of writing a file with other contents.
    for (const char32_t c : Codes(utf8))
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : codes.at(c);
    return out;
}

// Makes the code page 932 copy that the EUC-JP searches are measured against. A negative result
// from EncodeChar fails the running test, though the loop goes on to the end of the text.
std::string Cp932Of(std::string_view utf8)
{
    std::string out;
    for (const char32_t c : Codes(utf8)) {
        const int code = encoding::EncodeChar(c);
        EXPECT_GE(code, 0) << "no code page 932 code for U+" << std::hex << unsigned(c);
        // Codes above 0xFF take two bytes, high byte first: 漢 is 0x8ABF and becomes 8A BF. Smaller
        // ones, such as ASCII and half-width katakana, take one.
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

FileEncoding Detected(const std::string& bytes)
{
    // The call needs somewhere to put this, but the cases compare only the encoding.
    std::size_t mark = 0;
    return DetectFileEncoding(bytes, mark);
}

TEST(EucJpText, TurnsEveryKindOfCodeIntoUtf8)
{
    // The broken codes differ in how much they consume. A9 A1 is a well-formed pair without a
    // character, so both bytes become one U+FFFD. When the second byte cannot follow, only the
    // lead is replaced and the next byte is read anew: A4 0A keeps its line feed, and in 8E E0 A4
    // the last two bytes form 爐.
    const struct {
        const char* name;
        std::string eucJp;
        std::string utf8;
    } cases[] = {
        {"ASCII", "term\tword\n", "term\tword\n"},
        {"JIS X 0208 kana and kanji", "\xA4\xAB\xA4\xF3\xB4\xC1\xBB\xFA", "かん漢字"},
        {"full-width space and wave dash", "\xA1\xA1\xA1\xC1", "\u3000\u301C"},
        {"half-width katakana after 0x8E", "\x8E\xB1\x8E\xDF", "ｱﾟ"},
        {"JIS X 0212 after 0x8F", "\x8F\xB0\xA1\x8F\xAB\xA1\x8F\xA2\xAF", "丂á˘"},
        {"a code that stands for nothing", "\xA9\xA1x", "\uFFFDx"},
        {"0x8F and a byte that cannot follow", "\x8F\x41",
         "\uFFFD"
         "A"},
        {"0x8E and a byte past half-width katakana, which starts afresh", "\x8E\xE0\xA4",
         "\uFFFD爐"},
        {"a lead before a line feed", "\xA4\n", "\uFFFD\n"},
        {"0xFF and 0xA0", "\xFF\xA0", "\uFFFD\uFFFD"},
        {"a lone C1 byte, as iconv reads it", "\x85", "\u0085"},
        {"0x8F cut at the end", "a\x8F\xB0", "a\uFFFD"},
        {"0x8F alone at the end", "a\x8F", "a\uFFFD"},
        {"a two-byte code cut at the end", "\xB4\xC1\xBB", "漢\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.eucJp), c.utf8) << c.name;
        EXPECT_EQ(ToUtf8(c.eucJp, true), c.utf8) << c.name << ", a byte at a time";
    }
}

// Doubles a two-line sample into four lines. Working on std::string keeps the zero bytes inside
// it.
std::string Twice(const std::string& text)
{
    return text + text;
}

TEST(EucJpText, TellsEucJpFromCodePage932AndUtf16WithoutAMark)
{
    // Plain ASCII filler, valid in both encodings, that pushes the deciding bytes beyond the first
    // megabyte. A detector that judged by the start alone would answer EucJp for both cases that
    // use it.
    const std::string mb(std::size_t{1} << 20, 'a');
    const std::string eucKana = "\xA4\xAB\xA4\xF3\xA4\xB8 \xB4\xC1\xBB\xFA\n"; // かんじ 漢字
    const std::string cp932Kana = "\x82\xA9\x82\xF1\x82\xB6 \x8A\xBF\x8E\x9A\n";
    const struct {
        const char* name;
        // Samples holding zero bytes need the s suffix, since a plain literal would end at its
        // first zero.
        std::string bytes;
        // For UTF-16 the side on which zeros fall matters: odd offsets in "t\0e\0", even ones in
        // "\0t\0e". One side alone is not proof, though: the code page 932 sample has zeros at
        // offsets 2 and 8, both even, and must still come out as Cp932.
        FileEncoding want;
    } cases[] = {
        {"EUC-JP with kana", eucKana, FileEncoding::EucJp},
        {"its code page 932 copy", cp932Kana, FileEncoding::Cp932},
        {"its UTF-8 copy", "かんじ 漢字\n", FileEncoding::Utf8},
        {"EUC-JP with JIS X 0212", "\x8F\xB0\xA1 \xA4\xA2\n", FileEncoding::EucJp},
        {"EUC-JP half-width katakana and punctuation", "\x8E\xB1 \xA1\xA3\n", FileEncoding::EucJp},
        // Code page 932 that is EUC-JP byte for byte: half-width katakana
        // two by two (ﾌｧｲﾙ), second-level kanji. No kana: code page 932.
        {"code page 932 half-width katakana", "\xCC\xA7\xB2\xD9 file\n", FileEncoding::Cp932},
        {"code page 932 second-level kanji", "\xEE\xF9 x\n", FileEncoding::Cp932},
        // Kanji alone cannot tell; --encoding says.
        {"EUC-JP kanji alone", "\xB4\xC1\xBB\xFA kanji\n", FileEncoding::Cp932},
        {"EUC-JP for 1 MB, then code page 932", eucKana + mb + cp932Kana, FileEncoding::Cp932},
        {"code page 932 whose first MB is EUC-JP", eucKana + mb + "\x83\x65\n",
         FileEncoding::Cp932},
        {"EUC-JP cut in a 0x8F code at the end", eucKana + "\x8F\xB0", FileEncoding::Cp932},
        {"EUC-JP cut after 0x8F at the end", eucKana + "\x8F", FileEncoding::Cp932},
        {"EUC-JP with a code that stands for nothing", eucKana + "\xA9\xA1", FileEncoding::Cp932},
        {"EUC-JP up to a Ctrl-Z, bytes after it", eucKana + "\x1A\x82\xA0", FileEncoding::EucJp},
        {"UTF-16 LE without a mark", "t\0e\0r\0m\0\t\0w\0\n\0"s, FileEncoding::Utf16},
        {"UTF-16 BE without a mark", "\0t\0e\0r\0m\0\t\0w\0\n"s, FileEncoding::Utf16},
        {"UTF-16 LE Japanese between ASCII", "\x22\x8A\x57\x5B\t\0k\0a\0n\0\n\0"s,
         FileEncoding::Utf16},
        {"UTF-16 LE Japanese, four lines, their ends the only ASCII",
         Twice("\x22\x6F\x57\x5B\x4B\x30\x6A\x30\x0A\x00\x9E\x8F\xF8\x66\x4B\x30\x6A\x30\x0A\x00"s),
         FileEncoding::Utf16},
        {"UTF-16 BE Japanese, four lines, their ends the only ASCII",
         Twice("\x6F\x22\x5B\x57\x30\x4B\x30\x6A\x00\x0A\x8F\x9E\x66\xF8\x30\x4B\x30\x6A\x00\x0A"s),
         FileEncoding::Utf16},
        {"code page 932 with two zero bytes on one side", "\x83\x61\0z\x82\xA0 a\0b\t\x83\x65\n"s,
         FileEncoding::Cp932},
        {"zeros on both sides: not UTF-16", "a\0\0b\0\0c\0\0d\0\0"s, FileEncoding::Cp932},
        {"a single zero", "a\0"s, FileEncoding::Cp932},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detected(c.bytes), c.want) << c.name;
}

// A search's answer as Unicode: the rows and both fields of each hit, the
// count and the text it ended with.
struct Answer {
    // Each hit is one string, "row|left|right", so a failed comparison prints readably.
    std::vector<std::string> hits;
    // Taken from the search state, not from the size of hits, so a count that strays from the rows
    // delivered shows up too.
    int64_t count = 0;
    std::string finalText;
    bool operator==(const Answer&) const = default;
};

// The search hook: typed text starts as UTF-8 and is turned into the encoding the search names.
// Text that cannot be converted becomes "?", so the search still has something to look for.
void PutText(void*, TextEncoding encoding, SearchState& state)
{
    state.SearchText =
        (encoding == TextEncoding::Utf8 ? encoding::Utf8SearchTextFromUtf8(state.SearchText)
                                        : encoding::SearchTextFromUtf8(state.SearchText))
            .value_or("?");
}

// Brings bytes from a search back to UTF-8, so that answers from searches working in different
// encodings can be compared.
std::string Shown(std::string_view bytes, TextEncoding e)
{
    return e == TextEncoding::Utf8 ? std::string(bytes) : encoding::ToUtf8(bytes);
}

// Runs one search and gathers its outcome. The callable gets the state and a receiver for hits,
// which lets the file, the pipe and the table share this code.
template <class Search> Answer Answered(const std::string& typed, int32_t mode, Search&& search)
{
    SearchState state{typed, mode, 0};
    Answer answer;
    search(state, [&](int64_t row, std::string_view l, std::string_view r) {
        answer.hits.push_back(std::to_string(row) + "|" + std::string(l) + "|" + std::string(r));
    });
    // Hits are kept as raw bytes until the search has returned, and only then converted by the
    // encoding it left in the state.
    for (std::string& hit : answer.hits)
        hit = Shown(hit, state.Encoding);
    answer.count = state.HitCount;
    answer.finalText = Shown(state.SearchText, state.Encoding);
    return answer;
}

// Owns the temporary files of a test. TearDown also runs after a failed ASSERT, so an early exit
// leaves none behind.
class EucJpSearch : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& p : made_)
            std::filesystem::remove(p);
    }
    // Returns the full path of the new file. The process id keeps test runs side by side apart;
    // within one test each name must differ, or the later file overwrites the earlier.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto p = std::filesystem::temp_directory_path() /
                       ("glossik-eucjp-" + std::to_string(::getpid()) + "-" + name);
        // Binary mode keeps the bytes and line ends as given. The unnamed stream closes at the end
        // of this statement, so the file is complete before its path is handed out.
        std::ofstream(p, std::ios::binary) << bytes;
        made_.push_back(p);
        return p.string();
    }
    std::vector<std::filesystem::path> made_;
};

// The same glossary in EUC-JP and its code page 932 copy, searched through
// the file, a pipe and the window's table; and as tab-separated files.
TEST_F(EucJpSearch, FindsWhatItsCodePage932CopyFinds)
{
    // The kana readings are needed: these searches leave the encoding to detection, and EUC-JP
    // with kanji alone would be taken for code page 932.
    const std::string utf8 = "漢字 かんじ_kanji\r\n辞書 じしょ_dictionary\r\n"
                             "表計算 ひょうけいさん_spreadsheet\r\nｶﾀｶﾅ はんかく_katakana\r\n"
                             "日本語入力 にほんごにゅうりょく_Japanese_input\r\n";
    const std::string euc = Write("terms.txt", EucJpOf(utf8));
    const std::string cp932 = Write("terms-cp932.txt", Cp932Of(utf8));
    const SearchTextHook hook{PutText, nullptr};
    // Whole words, pieces of words and one text, 表計算ソフト, that stands in no row as typed. In mode 0
    // every one of them must still give a hit.
    const char* texts[] = {"漢",     "じ",       "kanji",          "表計算ソフト",
                           "ｶﾀ",     "Japanese", "にほんごにゅう", "辞書",
                           "ひょう", "書"};
    for (const char* text : texts)
        for (const int32_t mode : {0, 1}) {
            const auto viaFile = [&](const std::string& name) {
                return Answered(text, mode, [&](SearchState& s, auto&& receive) {
                    EXPECT_EQ(SearchTermFile(name, s, receive, HitDetail::Fields,
                                             FileEncoding::Detect, hook),
                              LoadStatus::Loaded);
                });
            };
            // The code page 932 answer is the yardstick for all three roads below, compared in
            // rows, count and final text.
            const Answer want = viaFile(cp932);
            SCOPED_TRACE(std::string(text) + " mode " + std::to_string(mode));
            EXPECT_EQ(viaFile(euc), want);
            std::ifstream in(euc, std::ios::binary);
            // The raw EUC-JP bytes go to the pipe search without an encoding, so it has to
            // recognise them by content as the file search does.
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(Answered(text, mode,
                               [&](SearchState& s, auto&& receive) {
                                   EXPECT_EQ(SearchPiped(bytes, s, receive, hook),
                                             LoadStatus::Loaded);
                               }),
                      want)
                << "through a pipe";
            TermTable table;
            // ASSERT, because searching a table that failed to load would only add misleading
            // mismatches.
            ASSERT_EQ(table.LoadTermFile(euc), LoadStatus::Loaded);
            EXPECT_EQ(Answered(text, mode,
                               [&](SearchState& s, auto&& receive) {
                                   SearchTerms(table, s, receive, hook);
                               }),
                      want)
                << "through the table";
            // Guards against two empty answers passing as equal. Mode 1 is left out, as it may
            // rightly find nothing for some texts.
            if (mode == 0) {
                EXPECT_FALSE(want.hits.empty());
            }
        }
    // Tab-separated, the same pairs.
    std::string tabUtf8 = "# tab-separated\n漢字\tかんじ kanji\t字\n辞書\tじしょ\t\n";
    const std::string tabEuc = Write("terms.tsv", EucJpOf(tabUtf8));
    const std::string tabCp932 = Write("terms-cp932.tsv", Cp932Of(tabUtf8));
    for (const char* text : {"字", "kanji", "じしょ"}) {
        // Returns the three fields of each hit joined by bars. Unlike Answered, it converts inside
        // the receiver, so the state must already hold the right encoding when the first hit
        // arrives.
        const auto viaTab = [&](const std::string& name) {
            std::vector<std::string> hits;
            SearchState state{text, 0, 0};
            EXPECT_EQ(SearchGlossaryFile(
                          name, GlossaryFormat::Tab, state,
                          [&](int64_t, std::string_view l, std::string_view r, std::string_view c) {
                              hits.push_back(Shown(std::string(l) + "|" + std::string(r) + "|" +
                                                       std::string(c),
                                                   state.Encoding));
                          },
                          hook),
                      LoadStatus::Loaded);
            return hits;
        };
        EXPECT_EQ(viaTab(tabEuc), viaTab(tabCp932)) << text;
        // Without this, the comparison above would also pass if neither file gave a hit.
        EXPECT_FALSE(viaTab(tabEuc).empty()) << text;
    }
}

// JIS X 0212's characters, which code page 932 cannot hold, are found as
// the characters they are, as in a UTF-8 file; and --encoding euc-jp reads
// a file of kanji alone.
TEST_F(EucJpSearch, FindsJisX0212AndForcedKanjiAlone)
{
    // Both 丂 (8F B0 A1) and á (8F AB A1) need three-byte codes, while the kana let detection
    // settle on EUC-JP.
    const std::string utf8 = "丂 かんじ_kanji\náccent あくせんと\n";
    const std::string euc = Write("x0212.txt", EucJpOf(utf8));
    const std::string plain = Write("x0212-utf8.txt", utf8);
    const SearchTextHook hook{PutText, nullptr};
    // "ccent" starts right after á, so it is found only if the three-byte code before it was read
    // at its proper length.
    for (const char* text : {"丂", "á", "ccent"}) {
        const auto search = [&](const std::string& name, FileEncoding e) {
            return Answered(text, 0, [&](SearchState& s, auto&& receive) {
                EXPECT_EQ(SearchTermFile(name, s, receive, HitDetail::Fields, e, hook),
                          LoadStatus::Loaded);
            });
        };
        // The UTF-8 file sets the expected answer here, and its count of 1 ensures that the
        // comparisons rest on a real hit.
        const Answer want = search(plain, FileEncoding::Detect);
        EXPECT_EQ(want.count, 1) << text;
        EXPECT_EQ(search(euc, FileEncoding::Detect), want) << text;
        EXPECT_EQ(search(euc, FileEncoding::EucJp), want) << text;
    }
    // Detection would call this file code page 932, so the encoding is passed outright. The load
    // status is not checked here; a failed load would show as missing hits below.
    const std::string kanji = Write("kanji.txt", EucJpOf("漢字 kanji\n"));
    const Answer forced = Answered("漢字", 0, [&](SearchState& s, auto&& receive) {
        SearchTermFile(kanji, s, receive, HitDetail::Fields, FileEncoding::EucJp, hook);
    });
    // Rows count from 0, and the space splits the line into its two fields.
    EXPECT_EQ(forced.hits, std::vector<std::string>{"0|漢字|kanji"});
}

} // namespace
} // namespace glossik::test
