/*
 * Checks that a glossary read in pieces gives what it gives when read in one go. Short inputs are
 * cut at each position and parsed in two parts, against an uncut parse. A large generated file is
 * then searched as a stream and through a table, and the hits, their count and the final search
 * text must agree. The last test covers a path that cannot be opened.
 */
#include "TermBytes.h"
#include "TermParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace glossik::test {
namespace {

// The true says that nothing follows these bytes, where ParseSplit passes false for its first
// part. Entries come back as offsets and lengths, so the pairs are cut from the same string that
// was parsed.
Pairs ParseWhole(std::string bytes)
{
    std::vector<detail::Entry> entries;
    detail::ParseEntries(bytes.data(), bytes.size(), true, 0, entries);
    Pairs out;
    for (const auto& e : entries)
        out.emplace_back(bytes.substr(e.left, e.leftLength), bytes.substr(e.right, e.rightLength));
    return out;
}

// Parses bytes[0, split) as a chunk that may go on, then the kept rest with
// everything after it: the entries must be those of one whole parse.
Pairs ParseSplit(const std::string& bytes, std::size_t split)
{
    std::string first = bytes.substr(0, split);
    std::vector<detail::Entry> entries;
    // used counts the bytes the parser is done with; the others go in front of the second part and
    // are parsed again. Were 7 of 9 bytes used, the last 2 would go round once more, so an entry
    // cut in two is neither lost nor doubled.
    const std::size_t used = detail::ParseEntries(first.data(), first.size(), false, 0, entries);
    Pairs out;
    for (const auto& e : entries)
        out.emplace_back(first.substr(e.left, e.leftLength), first.substr(e.right, e.rightLength));
    const Pairs rest = ParseWhole(first.substr(used) + bytes.substr(split));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(Streaming, EverySplitPointParsesAlike)
{
    // Between them the inputs let a cut fall inside "\r\n", between a lead byte and a trail byte
    // that looks like "_", beside a stray "\r", among blanks with no entry, and in a text without
    // a line break.
    const std::vector<std::string> inputs = {
        "ab cd\r\nef gh\r\n",
        "ab\r\rcd e_f\r\ng\rh i\r\r",
        Bytes("a\0b c_" GLOSSIK_DA "_d\n\n  e"),
        "p q r\ns",
        "x \x81\x81" GLOSSIK_DA "_\r\ny z",
        "lone",
        " \r\n\t",
    };
    for (const std::string& input : inputs) {
        const Pairs whole = ParseWhole(input);
        // Runs up to and including the size, so an empty first part and an empty second part are
        // both tried.
        for (std::size_t split = 0; split <= input.size(); ++split)
            EXPECT_EQ(ParseSplit(input, split), whole)
                << "input " << ::testing::PrintToString(input) << " split at " << split;
    }
}

// Holds its own copies of the fields, since the receivers are handed views. The row is compared
// too, so a hit with the right texts under a wrong number still fails.
struct Hit {
    int32_t row;
    std::string left, right;
    bool operator==(const Hit&) const = default;
};

class StreamingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::temp_directory_path() /
                ("glossik-stream-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
        // About a megabyte, so entries straddle the streaming reads, with the
        // awkward bytes sprinkled in.
        std::mt19937 rng(7);
        // The seed is fixed and the engine's numbers are set by the standard, so each run gets the
        // same file and a failure can be repeated. The pieces are joined with nothing between
        // them, which puts double-byte characters, "_" and "\r" side by side in many orders.
        const std::vector<std::string> pieces = {"to",       "a",           "_",   GLOSSIK_DA,
                                                 GLOSSIK_DI, GLOSSIK_NIHON, "\r",  "x",
                                                 "Q",        GLOSSIK_FW_U,  "b_c", "tot"};
        std::string bytes;
        for (int i = 0; i < 40000; ++i) {
            for (int field = 0; field < 2; ++field) {
                const int n = 1 + static_cast<int>(rng() % 5);
                for (int k = 0; k < n; ++k)
                    bytes += pieces[rng() % pieces.size()];
                bytes += field == 0 ? (rng() % 3 ? " " : "\t ") : "\r\n";
            }
        }
        // One entry of 600,005 bytes with its line break, whose "RRto" stands at the far end of
        // the right field.
        bytes += std::string(300000, 'L') + " " + std::string(300000, 'R') + "to\r\n";
        // No line break follows, so only the end of the file can close this entry.
        bytes += "last";
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    void TearDown() override { std::filesystem::remove(path_); }

    std::filesystem::path path_;
};

TEST_F(StreamingFileTest, MatchesLoadThenSearch)
{
    // "last" and "RRto" aim at the two entries added at the end of the file. No "z" stands
    // anywhere in it, so "Qtoxzz" and "atotz" cannot be found as typed, and "zzzzzzzzz" not even
    // in part.
    for (const auto& [text, mode] :
         std::vector<std::pair<std::string, int32_t>>{{"to", 0},
                                                      {"a", 0},
                                                      {"Q" GLOSSIK_DA "b c", 0},
                                                      {"zzzzzzzzz", 0},
                                                      {"tot", 1},
                                                      {"q", 1},
                                                      {GLOSSIK_NIHON, 0},
                                                      {"last", 0},
                                                      {"RRto", 0},
                                                      {"Qtoxzz", 0},
                                                      {"atotz", 0},
                                                      {"Qa" GLOSSIK_DA "to" GLOSSIK_NIHON, 0}}) {
        TermTable table;
        ASSERT_EQ(table.LoadTermFile(path_.string()), LoadStatus::Loaded);
        SearchState viaTable{text, mode, 0};
        std::vector<Hit> expected;
        SearchTerms(table, viaTable, [&](int32_t row, std::string_view l, std::string_view r) {
            expected.push_back({row, std::string(l), std::string(r)});
        });
        // A state of its own, because a search writes its count and may shorten the text in the
        // state it is given.
        SearchState streamed{text, mode, 0};
        std::vector<Hit> got;
        ASSERT_EQ(SearchTermFile(path_.string(), streamed,
                                 [&](int32_t row, std::string_view l, std::string_view r) {
                                     got.push_back({row, std::string(l), std::string(r)});
                                 }),
                  LoadStatus::Loaded);
        EXPECT_EQ(got, expected) << text;
        EXPECT_EQ(streamed.HitCount, viaTable.HitCount) << text;
        EXPECT_EQ(streamed.SearchText, viaTable.SearchText) << text;
    }
}

TEST(Streaming, UnopenableFile)
{
    // HitCount starts at 5, so the 0 expected below shows that a failed open resets it.
    SearchState state{"a", 0, 5};
    EXPECT_EQ(SearchTermFile("/nonexistent/word.txt", state,
                             [](int32_t, std::string_view, std::string_view) {}),
              LoadStatus::CannotOpen);
    EXPECT_EQ(state.HitCount, 0);
}

} // namespace
} // namespace glossik::test
