// The folds through the one search driver, as both programs call it: each
// case in code page 932, UTF-8 and UTF-16 files, regular and prefix search,
// streamed (the companion's way) and through a table (the window's), and
// the mark of each hit on the file's own characters. Without a fold every
// case finds what the plain search finds.

#include "glossik/Cp932Encoding.h"
#include "glossik/GlossarySearch.h"
#include "glossik/MatchRange.h"
#include "glossik/TextFolds.h"

#include "text/Folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace glossik::test {
namespace {

// Writes each Case to files in up to three encodings and runs SearchGlossaries over them in
// regular and prefix mode, with and without a TermTable. During a search, TextFor puts the typed
// text into the encoding the search names; hits and marks are turned back into UTF-8 to compare
// with the expected strings. The tests after the table skip the search: they check the folded
// strings, the offsets of a folded copy and the parsing of fold names.
enum class File { Cp932, Utf8, Utf16 };

// The input must be well-formed UTF-8: the lead byte alone decides how many bytes are read, and
// the bytes after it are not checked.
std::string Utf16Of(const std::string& utf8)
{
    std::string out = "\xff\xfe";
    // Takes one 16-bit unit, low byte first to agree with the FF FE mark, so u must be below
    // 0x10000.
    auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        // Where char is signed, a byte from 0x80 up would be negative and fail the comparisons
        // below, hence the cast.
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t n = 1;
        // Longest form first, because a four-byte lead also passes the tests for three and two.
        // Each mask keeps the lead's payload bits.
        if (b >= 0xF0) {
            c = b & 0x07;
            n = 4;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            n = 2;
        }
        // Each further byte adds six bits. For ほ, E3 81 BB, c goes from 3 to 0xC1 to 0x307B, which
        // put writes as 7B 30.
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // Beyond 16 bits a character takes two surrogates, ten bits each: U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// Text in a file's encoding: code page 932 for a code page 932 file, else
// UTF-8 (a UTF-16 file is searched as UTF-8).
std::string InEncoding(const std::string& utf8, TextEncoding encoding)
{
    // The conversion result is dereferenced unchecked, so for code page 932 the text must have a
    // form in that code page.
    return encoding == TextEncoding::Cp932 ? *encoding::SearchTextFromUtf8(utf8) : utf8;
}

// The hook's context is the test's std::string, passed as void*; it must stay alive until the
// search returns.
void TextFor(void* typed, TextEncoding encoding, SearchState& state)
{
    state.SearchText = InEncoding(*static_cast<std::string*>(typed), encoding);
}

// Takes a pointer to member, so one function serves the five folds; the other members keep their
// defaults, which are off.
TextFolds Only(bool TextFolds::*member)
{
    TextFolds folds;
    folds.*member = true;
    return folds;
}

const TextFolds kNone{};
const TextFolds kAll = *ParseFolds("all");
const TextFolds kKana = Only(&TextFolds::kana);
const TextFolds kWidth = Only(&TextFolds::width);
const TextFolds kCase = Only(&TextFolds::letterCase);
const TextFolds kLong = Only(&TextFolds::longVowel);
const TextFolds kSmall = Only(&TextFolds::small);

// Rows fill the members by position, so a new member belongs at the end with a default, as
// utf8Only has, or every row must change.
struct Case {
    const char* name;
    TextFolds folds;
    const char* text;
    // The first blank in a line ends the first field: "save ほぞん" is reported as "save", although
    // the text matched the second field.
    const char* glossary; // entries, a line each, UTF-8
    // The first fields found in regular search and in prefix search, and
    // what the mark takes of the first hit's first field ("" for none).
    std::vector<std::string> regular;
    // The rows below expect the same list in both modes, because each text found there stands at
    // the start of its field.
    std::vector<std::string> prefix;
    // A long-vowel mark left out at a word's end is marked with the word.
    const char* marked;
    // Such a case skips the File::Cp932 run, where Write would have no converted bytes to store.
    bool utf8Only = false; // a character the code page cannot hold
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace; without
// it a failure would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Names become test names and directory names, so they must be unique and hold only letters,
// digits and underscores. Several rows also list an entry that must not be found: in
// KanaSmallOfEitherKind, ぁ matches ァ but not the full-size ア, since the small fold is off.
const Case kCases[] = {
    {"KanaHiraganaForKatakana",
     kKana,
     "ホゾン",
     "ほぞん save\nほぞんする store\n",
     {"ほぞん", "ほぞんする"},
     {"ほぞん", "ほぞんする"},
     "ほぞん"},
    // A decomposed ぞ: the chunk is put in the one form, then folded, and
    // the mark still takes the file's bytes.
    {"KanaDecomposedInTheFile",
     kKana,
     "ホゾン",
     "ほそ\u3099ん save\n",
     {"ほそ\u3099ん"},
     {"ほそ\u3099ん"},
     "ほそ\u3099ん",
     true},
    {"KanaOffFindsNothing", kNone, "ホゾン", "ほぞん save\n", {}, {}, ""},
    {"KanaVoicedU",
     kKana,
     "ゔぁいおりん",
     "ヴァイオリン violin\n",
     {"ヴァイオリン"},
     {"ヴァイオリン"},
     "ヴァイオリン",
     true},
    {"KanaSmallOfEitherKind",
     kKana,
     "ぁいす",
     "ァイス ice\nアイス ice\n",
     {"ァイス"},
     {"ァイス"},
     "ァイス"},
    {"KanaInsideSecondField", kKana, "ホゾン", "save ほぞん\n", {"save"}, {"save"}, ""},
    {"WidthHalfWidthKatakana",
     kWidth,
     "ﾌｧｲﾙ",
     "ファイル file\nファイル名 name\n",
     {"ファイル", "ファイル名"},
     {"ファイル", "ファイル名"},
     "ファイル"},
    {"WidthHalfWidthInTheFile", kWidth, "ファイル", "ﾌｧｲﾙ file\n", {"ﾌｧｲﾙ"}, {"ﾌｧｲﾙ"}, "ﾌｧｲﾙ"},
    {"WidthFullWidthLatin",
     kWidth,
     "USB",
     "ＵＳＢ usb\nUSBメモリ stick\n",
     {"ＵＳＢ", "USBメモリ"},
     {"ＵＳＢ", "USBメモリ"},
     "ＵＳＢ"},
    {"WidthSoundMarksJoined",
     kWidth,
     "パン",
     "ﾊﾟﾝ bread\nﾊﾝ half\nﾊﾞﾝ van\n",
     {"ﾊﾟﾝ"},
     {"ﾊﾟﾝ"},
     "ﾊﾟﾝ"},
    {"WidthVoicedMark",
     kWidth,
     "ｶﾞｲﾄﾞ",
     "ガイド guide\nカイト kite\n",
     {"ガイド"},
     {"ガイド"},
     "ガイド"},
    {"WidthOffFindsNothing", kNone, "ﾌｧｲﾙ", "ファイル file\n", {}, {}, ""},
    {"CaseLatinSecondField", kCase, "SETTINGS", "設定 settings\n", {"設定"}, {"設定"}, ""},
    {"CaseLatinFirstField",
     kCase,
     "tokyo",
     "Tokyo city\nTOKYO caps\n",
     {"Tokyo", "TOKYO"},
     {"Tokyo", "TOKYO"},
     "Tokyo"},
    {"CaseOffFirstFieldExact", kNone, "tokyo", "Tokyo city\n", {}, {}, ""},
    {"CaseGreek", kCase, "αθηνα", "ΑΘΗΝΑ athens\n", {"ΑΘΗΝΑ"}, {"ΑΘΗΝΑ"}, "ΑΘΗΝΑ"},
    {"CaseCyrillic",
     kCase,
     "москва",
     "МОСКВА moscow\nмосква small\n",
     {"МОСКВА", "москва"},
     {"МОСКВА", "москва"},
     "МОСКВА"},
    {"CaseFullWidth", kCase, "ａｂｃ", "ＡＢＣ abc\n", {"ＡＢＣ"}, {"ＡＢＣ"}, "ＡＢＣ"},
    {"LongLeftOutInTheText",
     kLong,
     "コンピュータ",
     "コンピューター computer\n",
     {"コンピューター"},
     {"コンピューター"},
     "コンピューター"},
    {"LongLeftOutInTheFile",
     kLong,
     "コンピューター",
     "コンピュータ computer\n",
     {"コンピュータ"},
     {"コンピュータ"},
     "コンピュータ"},
    {"LongHalfWidth",
     kLong,
     "ｺﾝﾋﾟｭｰﾀ",
     "ｺﾝﾋﾟｭｰﾀｰ computer\n",
     {"ｺﾝﾋﾟｭｰﾀｰ"},
     {"ｺﾝﾋﾟｭｰﾀｰ"},
     "ｺﾝﾋﾟｭｰﾀｰ"},
    {"LongInsideAWordStays",
     kLong,
     "コヒー",
     "コーヒー coffee\nコヒー other\n",
     {"コヒー"},
     {"コヒー"},
     "コヒー"},
    {"LongAfterHiraganaStays",
     kLong,
     "すー",
     "す vinegar\nすー long\n",
     {"すー"},
     {"すー"},
     "すー"},
    {"LongAllMarks", kLong, "ーー", "ーー marks\nー mark\n", {"ーー"}, {"ーー"}, "ーー"},
    {"SmallKatakana",
     kSmall,
     "ウイルス",
     "ウィルス virus\n",
     {"ウィルス"},
     {"ウィルス"},
     "ウィルス"},
    {"SmallHiragana", kSmall, "きやく", "きゃく guest\n", {"きゃく"}, {"きゃく"}, "きゃく"},
    {"SmallLeavesTheSokuon",
     kSmall,
     "かって",
     "かつて once\nかって freely\n",
     {"かって"},
     {"かって"},
     "かって"},
    {"AllOfThem",
     kAll,
     "こんぴゅーた",
     "コンピューター computer\n",
     {"コンピューター"},
     {"コンピューター"},
     "コンピューター"},
    {"AllHalfWidthToHiragana",
     kAll,
     "ｺﾝﾋﾟｭｰﾀ",
     "こんぴゅーたー computer\n",
     {"こんぴゅーたー"},
     {"こんぴゅーたー"},
     "こんぴゅーたー"},
};

class FoldingTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // The case name in the path keeps cases apart when they run at the same time in separate
        // processes.
        dir_ = std::filesystem::temp_directory_path() /
               ("glossik-folding-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                GetParam().name);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Stores the glossary in the encoding asked for. The UTF-8 file begins with its byte order
    // mark, as the UTF-16 one does, while the code page 932 file has none.
    std::string Write(File file)
    {
        const std::string utf8 = GetParam().glossary;
        std::string bytes;
        if (file == File::Cp932)
            bytes = *encoding::SearchTextFromUtf8(utf8);
        else if (file == File::Utf16)
            bytes = Utf16Of(utf8);
        else
            bytes = "\xef\xbb\xbf" + utf8;
        const std::string path =
            (dir_ / ("g" + std::to_string(static_cast<int>(file)) + ".txt")).string();
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is used. Binary mode keeps line ends as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_P(FoldingTest, FindsAndMarksInEveryEncodingModeAndWay)
{
    const Case& c = GetParam();
    for (const File file : {File::Cp932, File::Utf8, File::Utf16}) {
        if (c.utf8Only && file == File::Cp932)
            continue;
        const std::string path = Write(file);
        // Four runs per file. State, table and results are made anew inside the loops, so nothing
        // carries over from one run to the next.
        for (const bool prefix : {false, true})
            for (const bool table : {false, true}) {
                SCOPED_TRACE(testing::Message() << "file " << static_cast<int>(file)
                                                << (prefix ? " prefix" : " regular")
                                                << (table ? " table" : " streamed"));
                std::string typed = c.text;
                SearchState state;
                state.PrefixMode = prefix ? 1 : 0;
                state.FallbackSteps = 0;
                // Starts as UTF-8; TextFor replaces it with the form that fits the file's
                // encoding.
                state.SearchText = typed;
                TermTable terms;
                GlossarySearchOptions options;
                options.folds = c.folds;
                // This pointer alone chooses the way: null streams the file, a table makes the
                // search go through it.
                options.terms = table ? &terms : nullptr;
                std::vector<std::string> firsts;
                std::string marked;
                SearchGlossaries(
                    {GlossaryInput{path}}, state, SearchTextHook{TextFor, &typed}, options,
                    [&](const GlossaryHit& hit) {
                        const std::string first(hit.first);
                        // Fields arrive in the encoding the search works in, so only code page 932
                        // needs converting; a UTF-16 file already gives UTF-8 here.
                        firsts.push_back(state.Encoding == TextEncoding::Cp932
                                             ? encoding::ToUtf8(first)
                                             : first);
                        // Only the first hit is marked, but every hit is counted in firsts.
                        if (firsts.size() > 1)
                            return;
                        // Uses state.SearchText, not typed, because the text must be in the same
                        // encoding as the field.
                        const auto ranges = MatchedRanges(
                            first, 0, MatchRule{state.SearchText, prefix, state.Encoding, c.folds});
                        // No range means the hit came through the second field; marked then stays
                        // empty, as CaseLatinSecondField expects.
                        if (!ranges.empty()) {
                            // The range counts bytes of the unconverted field, so the cut comes
                            // before the conversion to UTF-8.
                            const std::string bytes =
                                first.substr(ranges[0].begin, ranges[0].end - ranges[0].begin);
                            marked = state.Encoding == TextEncoding::Cp932 ? encoding::ToUtf8(bytes)
                                                                           : bytes;
                        }
                    });
                // Checked after the search, not in the receiver, so that a case expecting no hits
                // is tested too.
                EXPECT_EQ(firsts, prefix ? c.prefix : c.regular);
                EXPECT_EQ(marked, c.marked);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FoldingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folded forms themselves, in both encodings, and where a copy's
// offsets land in the file.
TEST(FoldedForm, EachFoldInBothEncodings)
{
    struct Row {
        TextFolds folds;
        const char* text;
        const char* folded;
    } rows[] = {
        {kKana, "ひらがなカタカナ", "ヒラガナカタカナ"},
        {kKana, "ゝゞ", "ヽヾ"},
        {kWidth, "ＡＢＣ１２３！", "ABC123!"},
        {kWidth, "＿", "＿"}, // the underscore pass reads "_"
        {kWidth, "ｶﾞｷﾞﾊﾟﾋﾟｳﾞﾞ", "ガギパピヴ゛"},
        {kWidth, "ﾟ", "゜"},
        {kCase, "ABCΑΒΓАБВＡＢＣ", "abcαβγабвａｂｃ"},
        {kLong, "ターー。カー", "タ。カ"},
        {kLong, "ーター", "ータ"},
        {kLong, "ｶｰ ｶｰｶ", "ｶ ｶｰｶ"},
        {kSmall, "ァィゥェォャュョヮッぁぃぅぇぉゃゅょゎっ",
         "アイウエオヤユヨワッあいうえおやゆよわっ"},
        {kSmall, "ｧｨｩｪｫｬｭｮｯ", "ｱｲｳｴｵﾔﾕﾖｯ"},
    };
    // Every row runs in both encodings, so text and folded form must both exist in code page 932.
    for (const Row& row : rows)
        for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Cp932}) {
            SCOPED_TRACE(row.text);
            const std::string text = InEncoding(row.text, encoding);
            EXPECT_EQ(detail::folding::Folded(text, encoding, row.folds),
                      InEncoding(row.folded, encoding));
        }
}

TEST(FoldedForm, CopyMapsBackToTheFile)
{
    // ＡＢ ｶﾞ コーヒー: ＡＢ shrinks to 2 bytes, ｶﾞ's 6 to 3, the last ー goes.
    const std::string text = "ＡＢ ｶﾞ コーヒー\tx";
    detail::folding::FoldedCopy copy;
    copy.Make(text, TextEncoding::Utf8, kAll);
    // Stops the test on a mismatch, since the offsets below hold only for this exact text.
    ASSERT_EQ(copy.Text(), "ab ガ コーヒ\tx");
    EXPECT_EQ(copy.ToFile(0), 0U);
    EXPECT_EQ(copy.ToFile(1), 3U);
    EXPECT_EQ(copy.ToFile(2), 6U);
    EXPECT_EQ(copy.ToFile(3), 7U);
    // Offset 6 is the blank after ガ: 2 + 1 + 3 bytes in the copy, 6 + 1 + 6 = 13 in the file.
    EXPECT_EQ(copy.ToFile(6), 13U);
    const std::size_t tab = copy.Text().find('\t');
    // The tab is at 16 in the copy and 26 in the file: it must map past the dropped ー, not to it.
    // The end of the copy, 18, is a valid offset too and maps to 28.
    EXPECT_EQ(copy.ToFile(tab), text.find('\t'));
    EXPECT_EQ(copy.ToFile(copy.Text().size()), text.size());
}

TEST(FoldList, ReadsAndWritesTheNames)
{
    // The braces follow the member order kana, width, letterCase, longVowel, small, which is also
    // the order FoldList writes; ParseFolds takes names in any order.
    EXPECT_EQ(ParseFolds("kana,width"), (TextFolds{true, true, false, false, false}));
    EXPECT_EQ(ParseFolds("small,case,long"), (TextFolds{false, false, true, true, true}));
    EXPECT_EQ(ParseFolds("all"), (TextFolds{true, true, true, true, true}));
    // An empty name at either end, a capital letter or an unknown word rejects the whole list,
    // even when another name in it is good.
    for (const char* wrong : {"", "kana,", ",kana", "Kana", "kana,wide", "none"})
        EXPECT_FALSE(ParseFolds(wrong)) << wrong;
    EXPECT_EQ(FoldList(kAll), "kana,width,case,long,small");
    EXPECT_EQ(FoldList(kNone), "");
    // The round trip needs at least one fold: FoldList gives "" for none, and ParseFolds rejects
    // that.
    EXPECT_EQ(ParseFolds(FoldList(kSmall)), kSmall);
}

} // namespace
} // namespace glossik::test
