// A character stored under any of its codes is found from any of them, in
// both modes, by the table search and the streaming search alike; texts
// without such characters are matched byte for byte as before.

#include "Reference.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace glossik::test {
namespace {

std::string CodeBytes(unsigned code)
{
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

using Rows = std::vector<int32_t>;

class TwinSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Codes whose characters are one once typed: the same search text.
        std::map<std::string, std::vector<unsigned>> classes;
        for (const auto& [code, c] : LoadReference().pairs)
            classes[*encoding::SearchTextFromUtf8(encoding::ToUtf8(CodeBytes(code)))].push_back(
                code);
        for (auto& [text, codes] : classes)
            if (codes.size() > 1)
                for (unsigned code : codes)
                    twins_[code] = codes;
        // An entry per code: the code opens the first field and closes the
        // second, so a search for it is a hit in both modes.
        int32_t row = 0;
        for (const auto& [code, codes] : twins_) {
            terms_ += CodeBytes(code) + "x r" + CodeBytes(code) + "\r\n";
            rowOf_[code] = row++;
        }
        path_ = std::filesystem::temp_directory_path() /
                ("glossik-twins-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(path_, std::ios::binary) << terms_;
        table_.LoadTermBytes(terms_);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    Rows TableSearch(const std::string& text, int32_t prefix, std::string* after = nullptr)
    {
        SearchState state{text, prefix, 0};
        Rows rows;
        SearchTerms(table_, state, [&](int32_t, std::string_view left, std::string_view) {
            rows.push_back(RowOf(left));
        });
        EXPECT_EQ(state.HitCount, static_cast<int32_t>(rows.size()));
        if (after)
            *after = state.SearchText;
        return rows;
    }

    Rows FileSearch(const std::string& text, int32_t prefix, std::string* after = nullptr)
    {
        SearchState state{text, prefix, 0};
        Rows rows;
        EXPECT_EQ(SearchTermFile(path_.string(), state,
                                 [&](int32_t, std::string_view left, std::string_view) {
                                     rows.push_back(RowOf(left));
                                 }),
                  LoadStatus::Loaded);
        if (after)
            *after = state.SearchText;
        return rows;
    }

    int32_t RowOf(std::string_view left) const
    {
        const unsigned code =
            static_cast<unsigned char>(left[0]) << 8 | static_cast<unsigned char>(left[1]);
        const auto it = rowOf_.find(code);
        return it == rowOf_.end() ? -1 : it->second;
    }

    std::map<unsigned, std::vector<unsigned>> twins_;
    std::map<unsigned, int32_t> rowOf_;
    std::string terms_;
    std::filesystem::path path_;
    TermTable table_;
};

TEST_F(TwinSearchTest, EveryCodeFindsEveryCodeOfItsCharacterInBothModes)
{
    ASSERT_FALSE(twins_.empty());
    for (const auto& [code, codes] : twins_) {
        Rows want;
        for (unsigned twin : codes)
            want.push_back(rowOf_[twin]);
        std::sort(want.begin(), want.end());
        for (int32_t prefix : {0, 1}) {
            EXPECT_EQ(TableSearch(CodeBytes(code), prefix), want)
                << std::hex << code << " prefix " << prefix;
            EXPECT_EQ(FileSearch(CodeBytes(code), prefix), want)
                << std::hex << code << " prefix " << prefix;
        }
    }
}

TEST_F(TwinSearchTest, CanonicalFormsAgreeWithAPlainLeftToRightReading)
{
    // Random bytes rich in lead bytes, twin codes and 0xFD-0xFF, checked
    // against reading the characters one by one from the start: the quick
    // scan must find exactly the twins that start characters, whatever runs
    // of lead-range bytes stand before them.
    std::vector<unsigned> codes;
    for (const auto& [code, twins] : twins_)
        codes.push_back(code);
    std::mt19937 random(932);
    const unsigned char some[] = {0x81, 0x87, 0x88, 0x90, 0xE0, 0xED, 0xEE, 0xFA,
                                  0xFB, 0xFC, 0xFD, 0xFF, 0x40, 0x5F, 'a',  '\n'};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 80);
        while (static_cast<int>(text.size()) < length) {
            if (random() % 3 == 0)
                text += CodeBytes(codes[random() % codes.size()]);
            else
                text += static_cast<char>(some[random() % sizeof some]);
        }
        std::string want = text;
        for (std::size_t i = 0; i < want.size();) {
            const auto b = static_cast<unsigned char>(want[i]);
            if (!cp932::IsLeadByte(b) || i + 1 == want.size()) {
                ++i;
                continue;
            }
            const unsigned code = b << 8 | static_cast<unsigned char>(want[i + 1]);
            if (const auto it = twins_.find(code); it != twins_.end()) {
                const std::string typed =
                    *encoding::SearchTextFromUtf8(encoding::ToUtf8(CodeBytes(code)));
                want.replace(i, 2, typed);
            }
            i += 2;
        }
        std::string got = text;
        cp932::CanonicalInPlace(got.data(), got.size());
        ASSERT_EQ(got, want) << round;
        std::string copy = "untouched";
        ASSERT_EQ(cp932::CanonicalCopy(text, copy), want != text) << round;
        ASSERT_EQ(copy, want != text ? want : "untouched") << round;
        ASSERT_EQ(cp932::HoldsTwin(text), [&] {
            for (std::size_t i = 0; i + 1 < text.size();) {
                const auto b = static_cast<unsigned char>(text[i]);
                if (!cp932::IsLeadByte(b)) {
                    ++i;
                    continue;
                }
                if (twins_.count(b << 8 | static_cast<unsigned char>(text[i + 1])))
                    return true;
                i += 2;
            }
            return false;
        }()) << round;
    }
}

TEST_F(TwinSearchTest, TheFixtureHoldsTheKnownTwins)
{
    const std::vector<std::vector<unsigned>> known = {
        {0x81E0, 0x8790},         // ≒: JIS row 2 and NEC row 13
        {0x81E6, 0x879A, 0xFA5B}, // ∵
        {0x81CA, 0xEEF9, 0xFA54}, // ￢
        {0x8754, 0xFA4A},         // Ⅰ: NEC row 13 and IBM extension
        {0xEEEF, 0xFA40},         // ⅰ: NEC-selected and IBM extension
        {0x8782, 0xFA59},         // №
        {0xEEE0, 0xFBFC},         // 髙
        {0x905F, 0xEE62, 0xFB7E}, // 神 and its compatibility ideograph
    };
    for (const auto& codes : known)
        for (unsigned code : codes)
            EXPECT_EQ(twins_[code], codes) << std::hex << code;
}

TEST_F(TwinSearchTest, TwinsInsideLongerTextsAndThroughTheFallback)
{
    // 髙館 as the IBM codes, looked for in text stored with the NEC-selected
    // ones; the fallback cuts the text by its own bytes as always.
    TermTable table;
    const std::string stored = "a" + CodeBytes(0xEEE0) + CodeBytes(0xEEDD) + "b kan";
    table.LoadTermBytes(stored + "\r\nother entry\r\n");
    std::ofstream(path_, std::ios::binary) << stored << "\r\nother entry\r\n";
    const std::string typed = CodeBytes(0xFBFC) + CodeBytes(0x8AD9); // 髙館 as typed
    for (const auto& [text, cut] : std::vector<std::pair<std::string, std::string>>{
             {typed, typed},
             {typed + "QQQQ", typed}, // 8 bytes: cut to 6, then 4
             {"a" + typed + "b", "a" + typed + "b"}}) {
        SearchState state{text, 0, 0};
        SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
        EXPECT_EQ(state.HitCount, 1) << text;
        EXPECT_EQ(state.SearchText, cut);
        std::string after;
        EXPECT_EQ(FileSearch(text, 0, &after), Rows{-1}) << text; // row -1: not a fixture code
        EXPECT_EQ(after, cut);
    }
}

TEST_F(TwinSearchTest, PrefixModeFoldsCaseAroundATwin)
{
    // Ⅰ (IBM) then full-width A typed; the second field holds Ⅰ (NEC) and a
    // small full-width a.
    TermTable table;
    table.LoadTermBytes("key " + CodeBytes(0x8754) + "\x82\x81 tail\r\n");
    SearchState state{CodeBytes(0xFA4A) + "\x82\x60", 1, 0};
    SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
    EXPECT_EQ(state.HitCount, 1);
}

TEST_F(TwinSearchTest, HalfACharacterAtTheEndIsMatchedByteForByte)
{
    // Only --raw can give a text ending in a lead byte; it is matched as the
    // bytes it is, twins and all, as before.
    TermTable table;
    table.LoadTermBytes(CodeBytes(0xEEE0) + CodeBytes(0x88A0) + " x\r\n" + CodeBytes(0xFBFC) +
                        CodeBytes(0x88A0) + " y\r\n");
    SearchState state{CodeBytes(0xFBFC) + "\x88", 0, 0};
    std::vector<std::string> lefts;
    SearchTerms(table, state, [&](int32_t, std::string_view left, std::string_view) {
        lefts.emplace_back(left);
    });
    EXPECT_EQ(lefts, std::vector<std::string>{CodeBytes(0xFBFC) + CodeBytes(0x88A0)});
}

TEST_F(TwinSearchTest, HitsAreHandedOnAsTheFileHoldsThem)
{
    TermTable table;
    const std::string left = CodeBytes(0xEEE0) + "x";
    table.LoadTermBytes(left + " " + CodeBytes(0x8790) + "_y\r\n");
    SearchState state{CodeBytes(0xFBFC), 0, 0};
    std::string gotLeft, gotRight;
    SearchTerms(table, state, [&](int32_t, std::string_view l, std::string_view r) {
        gotLeft = l;
        gotRight = r;
    });
    EXPECT_EQ(gotLeft, left);
    EXPECT_EQ(gotRight, CodeBytes(0x8790) + " y");
}

} // namespace
} // namespace glossik::test
