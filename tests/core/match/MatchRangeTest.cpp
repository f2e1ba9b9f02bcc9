// The matched ranges a front end marks: a table of fields in code page 932
// and UTF-8, twin codes among them; and for every hit a search finds, a
// range in one of its fields.

#include "glossik/MatchRange.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glossik::test {
namespace {

// One field and what should be marked in it. column is 0 for the first field and 1 for the second,
// and it matters for prefixes: there the cases expect the first field to match exactly and the
// second in any case. Ranges are in bytes, half open, in rising order.
struct RangeCase {
    const char* name;
    std::string field;
    int column;
    MatchRule rule;
    std::vector<ByteRange> want;
};

// Names the case in a failure report instead of printing the struct's raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MatchRangeTable, MarksWhatTheSearchMatched)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(MatchedRanges(c.field, c.column, c.rule), c.want);
}

constexpr TextEncoding kSjis = TextEncoding::Cp932;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// In "aaaa" the match of "aa" at byte 1 is passed over, as it would overlap the one at 0. In
// LeadPairIsNoMatch the typed bytes do stand at offset 1, but they begin in the middle of the
// character 0x82 0x82. In Utf8Decomposed the three typed bytes mark six, か and its mark, from 1 to
// 7. Literals are split after \x61 because a following "a" would be read as part of the hex
// number. The names become test names, so they must differ and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRangeTable,
    ::testing::Values(
        RangeCase{"EveryOccurrence", "xabyab", 0, {"ab", false, kSjis}, {{1, 3}, {4, 6}}},
        RangeCase{"NoneOverlap", "aaaa", 1, {"aa", false, kSjis}, {{0, 2}, {2, 4}}},
        // 0x61 after a lead byte is half of a character, not an "a".
        RangeCase{"TrailByteIsNoMatch",
                  "\x82\x61"
                  "a",
                  0,
                  {"a", false, kSjis},
                  {{2, 3}}},
        RangeCase{"LeadPairIsNoMatch", "\x82\x82\xA0", 0, {"\x82\xA0", false, kSjis}, {}},
        RangeCase{
            "Kana", "\x82\xA0\x82\xA2\x82\xA0", 1, {"\x82\xA0", false, kSjis}, {{0, 2}, {4, 6}}},
        RangeCase{"PrefixFirstFieldExact", "Abc", 0, {"ab", true, kSjis}, {}},
        RangeCase{"PrefixFirstField", "abc", 0, {"ab", true, kSjis}, {{0, 2}}},
        RangeCase{"PrefixSecondFieldAnyCase", "ABc ab", 1, {"ab", true, kSjis}, {{0, 2}}},
        RangeCase{"PrefixOnlyTheBeginning", "xab", 1, {"ab", true, kSjis}, {}},
        RangeCase{
            "PrefixFullWidthCase", "\x82\x60\x82\x61", 1, {"\x82\x81", true, kSjis}, {{0, 2}}},
        // 纊 under its NEC-selected code in the file, typed under the IBM one,
        // and the other way round.
        RangeCase{"TwinInField", "x\xED\x40y", 0, {"\xFA\x5C", false, kSjis}, {{1, 3}}},
        RangeCase{"TwinInText", "x\xFA\x5Cy", 1, {"\xED\x40", false, kSjis}, {{1, 3}}},
        RangeCase{"TwinPrefix",
                  "\x87\x90"
                  "a",
                  1,
                  {"\x81\xE0", true, kSjis},
                  {{0, 2}}},
        RangeCase{"Utf8", "caf\xC3\xA9 \xC3\xA9", 1, {"\xC3\xA9", false, kUtf8}, {{3, 5}, {6, 8}}},
        RangeCase{
            "Utf8PrefixFullWidthCase", "\xEF\xBC\xA1x", 1, {"\xEF\xBD\x81", true, kUtf8}, {{0, 3}}},
        RangeCase{
            "Utf8Kanji", "\xE6\xBC\xA2\xE5\xAD\x97", 0, {"\xE5\xAD\x97", false, kUtf8}, {{3, 6}}},
        // が written decomposed in the file (か + U+3099), typed composed;
        // and the file's OVERLINE for a typed "~".
        RangeCase{"Utf8Decomposed",
                  "x\xE3\x81\x8B\xE3\x82\x99y",
                  0,
                  {"\xE3\x81\x8C", false, kUtf8},
                  {{1, 7}}},
        RangeCase{"Utf8DecomposedPrefix",
                  "\xE3\x81\x8B\xE3\x82\x99y",
                  1,
                  {"\xE3\x81\x8C", true, kUtf8},
                  {{0, 6}}},
        RangeCase{"EmptyText", "abc", 0, {"", false, kSjis}, {}},
        RangeCase{"FieldShorter", "a", 0, {"ab", false, kSjis}, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// Whatever the search finds, the fallback's shortened text included, has a
// marked range in one of its fields.
TEST(MatchRange, EveryHitHasARange)
{
    // Twin codes, a trail byte that looks like a letter, and full-width capitals, so that hits
    // arise in ways a plain comparison of bytes would not mark.
    const std::string cp932 = "abc ABC_def\r\n"
                              "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 x\r\n"
                              "\xED\x40 \x87\x90\r\n"
                              "\x82\x61"
                              "a "
                              "\x82\x60\x82\x61\r\n"
                              "xyz abcdefgh\r\n";
    const std::string utf8 = "caf\xC3\xA9 \xEF\xBC\xA1\xEF\xBC\xA2\n"
                             "\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98\n"
                             "\xE3\x81\x8B\xE3\x82\x99\xE3\x81\x8F x\n";
    struct Search {
        std::string text;
        int32_t prefix;
        bool utf8;
    };
    // Three of these texts are longer than what the glossary holds, such as "abcdefghij" against
    // "abcdefgh", and can hit only after the search has shortened them.
    const std::vector<Search> searches = {
        {"abc", 0, false},
        {"ABC", 1, false},
        {"a", 0, false},
        {"abcdefghij", 0, false},
        {"def", 0, false},
        {"xy", 1, false},
        {"\xFA\x5C", 0, false},
        {"\x81\xE0", 1, false},
        {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9", 0, false},
        {"\xC3\xA9", 0, true},
        {"\xE3\x81\x8C", 0, true},
        {"\xE3\x81\x8C", 1, true},
        {"\xEF\xBD\x81", 1, true},
        {"\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98\xE3\x82\x84\xE3\x82\x93", 0, true},
    };
    // Table and state are new for each search, so a text shortened by one search is not carried
    // into the next.
    for (const Search& s : searches) {
        TermTable table;
        table.LoadTermBytes(s.utf8 ? utf8 : cp932,
                            s.utf8 ? FileEncoding::Utf8 : FileEncoding::Cp932);
        SearchState state;
        state.SearchText = s.text;
        state.PrefixMode = s.prefix;
        std::vector<std::pair<std::string, std::string>> hits;
        // The fields are copied into strings of the test's own, as they are looked at only after
        // the search has returned.
        SearchTerms(table, state, [&](int64_t, std::string_view l, std::string_view r) {
            hits.emplace_back(l, r);
        });
        // Without a hit the loop below would check nothing and the case would pass unnoticed.
        ASSERT_FALSE(hits.empty()) << s.text;
        // Built from the state after the search, not from the text in the list: when the fallback
        // has shortened "abcdefghij", no field contains the typed text, and only the shortened one
        // can be marked.
        const MatchRule rule{state.SearchText, s.prefix != 0, state.Encoding};
        // A hit may come from either field, so a range in one of them is enough. Each field is
        // asked with its own column, since the prefix rule differs between them.
        for (const auto& [left, right] : hits)
            EXPECT_FALSE(MatchedRanges(left, 0, rule).empty() &&
                         MatchedRanges(right, 1, rule).empty())
                << s.text << ": " << left << " / " << right;
    }
}

} // namespace
} // namespace glossik::test
