#include "TermBytes.h"
#include "glossik/testing/FormSearches.h"

#include "formats/TermParser.h"
#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace glossik::test {
namespace {

struct Hit {
    int32_t row;
    std::string left;
    std::string right;
    bool operator==(const Hit&) const = default;
};

std::vector<std::string> Lefts(const std::vector<Hit>& hits)
{
    std::vector<std::string> out;
    for (const Hit& h : hits)
        out.push_back(h.left);
    return out;
}

std::vector<Hit> SearchAll(const TermTable& table, SearchState& state)
{
    std::vector<Hit> hits;
    SearchTerms(table, state, [&](int32_t row, std::string_view l, std::string_view r) {
        hits.push_back({row, std::string(l), std::string(r)});
    });
    return hits;
}

struct SearchCase {
    const char* name;
    std::string file;
    int32_t prefixMode;
    std::string text;
    std::vector<std::string> expectedLefts;
    std::string finalText; // SearchText after the search
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTest, FindsTheHitsInFileOrder)
{
    const SearchCase& c = GetParam();
    TermTable table;
    table.LoadTermBytes(c.file);
    SearchState state{c.text, c.prefixMode, -1};
    const auto hits = SearchAll(table, state);
    EXPECT_EQ(Lefts(hits), c.expectedLefts);
    EXPECT_EQ(state.HitCount, static_cast<int32_t>(hits.size()));
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i].row, static_cast<int32_t>(i));
    EXPECT_EQ(state.SearchText, c.finalText);
}

const std::string kCase = "x ABC\nABC x2\nabc x3\nab ab\nx4 abc\n";
const std::string kFallback = "e1 zzabcdzz\ne2 abcxx\ne3 nothing\nabcd_e4 y\n";
const std::string kDoubleByte = "n1 " GLOSSIK_NIHON GLOSSIK_GO "\nn2 " GLOSSIK_NIHON "\n";

INSTANTIATE_TEST_SUITE_P(
    Prefix, SearchTest,
    ::testing::Values(
        // The second field ignores letter case, the first field does not.
        SearchCase{"SecondFieldIgnoresCase", kCase, 1, "ab", {"x", "abc", "ab", "x4"}, "ab"},
        SearchCase{
            "UpperCaseTextFindsLowerSecondField", kCase, 1, "AB", {"x", "ABC", "ab", "x4"}, "AB"},
        SearchCase{"ShorterFieldNeverMatches", kCase, 1, "abc", {"x", "abc", "x4"}, "abc"},
        SearchCase{"AnyNonZeroModeIsPrefix", kCase, 7, "abc", {"x", "abc", "x4"}, "abc"},
        SearchCase{"NoFallback", kCase, 1, "abcdefgh", {}, "abcdefgh"},
        // Lower-casing never touches a trail byte: A (0x83 0x41) is not DI (0x83 0x61).
        SearchCase{"TrailByteIsNotLowerCased",
                   "k1 " GLOSSIK_DI "\nk2 " GLOSSIK_A "\n",
                   1,
                   GLOSSIK_A,
                   {"k2"},
                   GLOSSIK_A},
        SearchCase{"FullWidthCapitals",
                   "m1 " GLOSSIK_FW_U GLOSSIK_FW_S GLOSSIK_FW_B "\n" GLOSSIK_FW_U GLOSSIK_FW_S
                   " m2\n",
                   1,
                   GLOSSIK_FW_u GLOSSIK_FW_s,
                   {"m1"},
                   GLOSSIK_FW_u GLOSSIK_FW_s},
        SearchCase{"GreekAndCyrillicCapitals",
                   "g1 \x83\x9F\n"
                   "c1 \x84\x4F\nc2 \x84\x60\n",
                   1,
                   "\x83\xBF",
                   {"g1"},
                   "\x83\xBF"},
        SearchCase{"CyrillicSmallFormsSkip847F",
                   "c1 \x84\x4F\nc2 \x84\x60\n",
                   1,
                   "\x84\x80",
                   {"c1"},
                   "\x84\x80"},
        SearchCase{"CyrillicYa", "c1 \x84\x4F\nc2 \x84\x60\n", 1, "\x84\x91", {"c2"}, "\x84\x91"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Regular, SearchTest,
    ::testing::Values(
        SearchCase{"CaseSensitiveInBothFields", "a ABC\nb xABCx\nABC c\n", 0, "abc", {}, "abc"},
        SearchCase{
            "ContainedInEitherField", "xabcx d\ne yabcy\nf g\n", 0, "abc", {"xabcx", "e"}, "abc"},
        SearchCase{"FallbackToFourBytes", kFallback, 0, "abcdefgh", {"e1", "abcd_e4"}, "abcd"},
        SearchCase{"SixBytesRetriedWithFour", kFallback, 0, "abcdef", {"e1", "abcd_e4"}, "abcd"},
        SearchCase{"FourBytesNotRetried", kFallback, 0, "abcq", {}, "abcq"},
        SearchCase{"NoRetryOnceFound", kFallback, 0, "abcx", {"e2"}, "abcx"},
        // Cuts keep whole characters: 1 + 3 double-byte characters (7 bytes) go to 5, then 3.
        SearchCase{"CutKeepsWholeCharacters",
                   "w1 q" GLOSSIK_NIHON "x\n",
                   0,
                   "q" GLOSSIK_NIHON GLOSSIK_GO,
                   {"w1"},
                   "q" GLOSSIK_NIHON},
        SearchCase{"CutToThreeBytes",
                   "w1 q\x93\xfa"
                   "x\n",
                   0,
                   "q" GLOSSIK_NIHON GLOSSIK_GO,
                   {"w1"},
                   "q\x93\xfa"},
        SearchCase{"FourDoubleByteCharacters",
                   kDoubleByte,
                   0,
                   GLOSSIK_NIHON GLOSSIK_NIHON,
                   {"n1", "n2"},
                   GLOSSIK_NIHON},
        // Containment starts at a character boundary only.
        SearchCase{"NoMatchInsideACharacter",
                   "d1 " GLOSSIK_DI "\nd2 a" GLOSSIK_DI "\n",
                   0,
                   "a",
                   {"d2"},
                   "a"},
        SearchCase{"BoundaryAfterDoubleByteRun",
                   "d1 \x88\x9f\x88\x9f"
                   "a\n",
                   0,
                   "a",
                   {"d1"},
                   "a"},
        SearchCase{"YenTrailIsNoBackslash", "h1 " GLOSSIK_HYO "\nh2 \\\n", 0, "\\", {"h2"}, "\\"},
        SearchCase{"BlankMatchesSecondFieldsOnly", "a_b c_d\n", 0, " ", {"a_b"}, " "},
        SearchCase{"UnderscoreMatchesFirstFields", "a_b c_d\n", 0, "_", {"a_b"}, "_"},
        SearchCase{"TextLongerThanField", "ab cd\n", 0, "abc", {}, "abc"},
        SearchCase{"NoEntriesStillShortens", "", 0, "abcdefgh", {}, "abcd"},
        SearchCase{"EmptyTextFindsNothing", "a b\n", 0, "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Search, HitsCarryBothFieldsAndRestartAtRowZero)
{
    TermTable table;
    table.LoadTermBytes("k1 to_go\nk2 x\nk3 into\n");
    SearchState state{"to", 0, 0};
    EXPECT_EQ(SearchAll(table, state), (std::vector<Hit>{{0, "k1", "to go"}, {1, "k3", "into"}}));
    state.SearchText = "x";
    EXPECT_EQ(SearchAll(table, state), (std::vector<Hit>{{0, "k2", "x"}}));
    EXPECT_EQ(state.HitCount, 1);
}

// A prefix search looks only at bytes that start a field, sixteen at a time
// on the vector road: fields of every length put each kind of start (after a
// blank, a tab, a line end, at the very first byte) at every place in a step
// and across steps, among look-alikes that do not start a field.
// A search shows its hits' second fields with blanks for underscores
// before the table has had its underscore pass; the table's own text must
// keep them, or a later look at the same table pairs the fields anew.
TEST(Search, ShowingAHitLeavesTheTableWhole)
{
    TermTable table;
    table.LoadTermBytes("a x_y\nb z_w\n");
    SearchState state{"x", 0, 0};
    const std::vector<Hit> hits = SearchAll(table, state);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].right, "x y");
    ASSERT_EQ(table.EntryCount(), 2);
    EXPECT_EQ(table.RightFields(0), "x y");
    EXPECT_EQ(table.LeftFields(1), "b");
    SearchState blank{"z w", 0, 0};
    EXPECT_EQ(Lefts(SearchAll(table, blank)), std::vector<std::string>{"b"});
}

TEST(Search, PrefixFindsFieldStartsAtEveryOffset)
{
    const std::string seconds[] = {"Abc", "zab", "aBz", "xyz", "ab_c"};
    const std::string separators[] = {" ", "\t", " \t "};
    std::string file;
    std::vector<std::pair<std::string, std::string>> entries = {{"abq", "xAb"}};
    for (std::size_t k = 0; k < 70; ++k)
        entries.push_back(
            {(k % 7 == 3 ? "AB" : "q") + std::string(k, k % 2 ? 'a' : 'b'), seconds[k % 5]});
    for (std::size_t k = 0; k < entries.size(); ++k)
        file +=
            entries[k].first + separators[k % 3] + entries[k].second + (k % 4 == 0 ? "\r\n" : "\n");
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        TermTable table;
        table.LoadTermBytes(file);
        for (const std::string text : {"ab", "AB", "aB"}) {
            std::vector<std::string> expected;
            for (const auto& [left, right] : entries) {
                std::string lowered = right.substr(0, 2);
                for (char& c : lowered)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (left.rfind(text, 0) == 0 || lowered == "ab")
                    expected.push_back(left);
            }
            SearchState state{text, 1, -1};
            EXPECT_EQ(Lefts(SearchAll(table, state)), expected)
                << text << ", scan " << static_cast<int>(scan);
        }
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

// The index takes plain text only, and must refuse what the full parser
// reads otherwise; each case sits at every offset across a 64-byte block
// boundary, and the entries it does take must pair as the parser pairs them.
TEST(Search, IndexTakesPlainTextOnly)
{
    const struct {
        std::string bytes;
        bool taken;
    } cases[] = {
        {"ab cd\r\n", true},
        {"ab\r cd\r\t", true},     // a CR before any separator ends the field
        {"ab cd\r\r\n", true},     // CRs in a run, the last before LF
        {"ab c\rd\n", false},      // a CR inside a field joins its two halves
        {"ab\r\rcd ef\n", false},  // ... also at the end of a run of CRs
        {"ab \rcd\n", false},      // a CR before a field byte
        {"ab\x0b\x0c cd\n", true}, // vertical tab and form feed separate
        {"ab c\x01d\n", false},    // other control bytes are field bytes
        {"ab c\x1f\n", false},
        {"ab c\x08\n", false},
        {"ab c\x0e\n", false},
        {std::string("ab c\0d\n", 7), false}, // a zero byte cuts its field
        {"ab c\x1a\n", false},                // Ctrl-Z ends the text
    };
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        for (const auto& [bytes, taken] : cases)
            for (std::size_t pad = 50; pad < 80; ++pad) {
                // pad bytes of whole entries before the case, none after.
                std::string text;
                while (text.size() + 6 <= pad)
                    text += "xx yy\n";
                text += std::string(pad - text.size(), '\n');
                text += bytes;
                detail::ChunkIndex index;
                const bool built = index.Build(text.data(), text.size(), true);
                EXPECT_EQ(built, taken) << ::testing::PrintToString(bytes) << " at " << pad
                                        << ", scan " << static_cast<int>(scan);
                if (!built)
                    continue;
                std::vector<detail::Entry> entries;
                std::string parsed = text;
                detail::ParseEntries(parsed.data(), parsed.size(), true, 0, entries, false);
                ASSERT_EQ(index.EntryCount(), entries.size()) << ::testing::PrintToString(bytes);
                const detail::Entry& last = entries.back();
                std::uint64_t ordinal;
                detail::ChunkIndex::Span left, right;
                ASSERT_TRUE(index.EntryAt(last.right, ordinal, left, right));
                EXPECT_EQ(ordinal, entries.size() - 1);
                EXPECT_EQ(text.substr(left.begin, left.end - left.begin),
                          parsed.substr(last.left, last.leftLength));
                EXPECT_EQ(text.substr(right.begin, right.end - right.begin),
                          parsed.substr(last.right, last.rightLength));
            }
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

// A pair probe picks out a byte only where the pair's second byte follows in
// the chunk: the stand-ins a scan reads past the last byte are no second byte,
// whatever they are. Every scan must pick the same places.
TEST(Search, IndexPicksNoPairPastTheEnd)
{
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        for (const char second : {'x', 'b', ' '})
            for (std::size_t size = 1; size <= 200; ++size) {
                // The pair's first byte last of all, and once, whole, halfway.
                std::string text(size, 'y');
                text.back() = 'a';
                if (size >= 4) {
                    text[size / 2 - 1] = 'a';
                    text[size / 2] = second;
                }
                detail::ChunkIndex index;
                ASSERT_TRUE(index.Build(text.data(), text.size(), true,
                                        {detail::Probe::Kind::Pair, 'a', second}));
                std::vector<std::size_t> picked;
                for (std::size_t p = index.NextPicked(0); p < size; p = index.NextPicked(p + 1))
                    picked.push_back(p);
                std::vector<std::size_t> pairs;
                for (std::size_t p = 0; p + 1 < size; ++p)
                    if (text[p] == 'a' && text[p + 1] == second)
                        pairs.push_back(p);
                EXPECT_EQ(picked, pairs)
                    << "size " << size << ", second byte " << ::testing::PrintToString(second)
                    << ", scan " << static_cast<int>(scan);
            }
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

TEST(Cp932, WholeCharPrefix)
{
    EXPECT_EQ(cp932::WholeCharPrefix("abcdefg", 6), 6u);
    EXPECT_EQ(cp932::WholeCharPrefix("a" GLOSSIK_NIHON GLOSSIK_GO, 6), 5u);
    EXPECT_EQ(cp932::WholeCharPrefix("a" GLOSSIK_NIHON, 4), 3u);
    EXPECT_EQ(cp932::WholeCharPrefix("abc\x93", 4),
              4u); // a lone lead byte at the end is a character
}

} // namespace
} // namespace glossik::test
