// A hit's place, read again from the file the search streamed, must give
// the fields the search handed on: whatever the entry's bytes hold (CRs in
// a field, a zero byte, underscores, a lone last field), wherever the
// stream's chunks are cut, and after the file's name has gone. Input whose
// bytes are not the file's comes without places.

#include "glossik/EntryFile.h"
#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik {
namespace {

struct PlacedHit {
    std::string left, right;
    HitPlace place;
};

class HitPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = (std::filesystem::temp_directory_path() /
                 ("glossik-place-" + std::to_string(::getpid()) + ".txt"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void Write(const std::string& bytes)
    {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The window's road: a table left in its file, searched as it streams,
    // its hits handed on as places; each is read back, and checked against
    // the fields the same search hands on to a receiver that keeps fields.
    std::vector<PlacedHit> Search(TermTable& table, const std::string& text, bool prefix)
    {
        SearchState state;
        state.SearchText = text;
        state.PrefixMode = prefix ? 1 : 0;
        std::vector<PlacedHit> fields;
        EXPECT_EQ(table.LoadTermFile(path_), LoadStatus::Loaded);
        EXPECT_EQ(SearchTerms(table, state,
                              [&](int64_t, std::string_view l, std::string_view r) {
                                  fields.push_back({std::string(l), std::string(r), {}});
                              }),
                  LoadStatus::Loaded);
        state.SearchText = text;
        std::vector<PlacedHit> hits;
        EXPECT_EQ(table.LoadTermFile(path_), LoadStatus::Loaded);
        EXPECT_EQ(SearchTerms(table, state,
                              [&](int64_t, std::string_view l, std::string_view r, HitPlace at) {
                                  hits.push_back({std::string(l), std::string(r), at});
                              }),
                  LoadStatus::Loaded);
        encoding_ = state.Encoding;
        const std::shared_ptr<const EntryFile> file = table.ShareFile();
        EXPECT_EQ(hits.size(), fields.size());
        for (std::size_t i = 0; i < hits.size() && i < fields.size(); ++i) {
            PlacedHit& hit = hits[i];
            if (hit.place.length == 0)
                continue; // came with its fields
            EXPECT_TRUE(hit.left.empty() && hit.right.empty());
            std::string buffer;
            std::string_view left, right;
            EXPECT_TRUE(file && file->Read(hit.place, encoding_, buffer, left, right))
                << fields[i].left;
            hit.left = left;
            hit.right = right;
            EXPECT_EQ(hit.left, fields[i].left);
            EXPECT_EQ(hit.right, fields[i].right);
        }
        return hits;
    }

    std::string path_;
    TermTable table_;
    TextEncoding encoding_ = TextEncoding::Cp932;
};

TEST_F(HitPlaceTest, APlaceReadAgainGivesTheFieldsTheSearchGave)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        bool prefix;
        std::size_t hits;
    } cases[] = {
        {"plain lines", "apple ringo\r\nbanana banana_split\r\ncherry sakuranbo\r\n", "an", false,
         2},
        {"underscores become blanks", "a x_y\nb x_y_z\n", "x y", false, 2},
        {"a CR inside a field", "ap\rple fruit\r\npear fr\r\rui\rt\r\n", "fruit", false, 2},
        {"a zero byte cuts a field", std::string("abc de\0fg\nabd de\n", 18), "de", false, 2},
        {"fields over several lines", "one\n\n  two\tthree\n\nfour", "t", true, 2},
        {"a lone last field", "x y\nzeta", "zeta", false, 1},
        {"code page 932", "\x93\xfa\x96\x7b japan\n\x93\xfa\x96\x7b\x8c\xea japanese\n",
         "\x93\xfa\x96\x7b", true, 2},
        {"UTF-8", "\xe6\x97\xa5\xe6\x9c\xac japan\n\xe6\x97\xa5 sun_day\n", "\xe6\x97\xa5", true,
         2},
        {"the fallback's shorter text", "abcdefXX one\nabcdefYY two\n", "abcdefZZ", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        TermTable table;
        const std::vector<PlacedHit> hits = Search(table, c.text, c.prefix);
        ASSERT_EQ(hits.size(), c.hits);
        for (const PlacedHit& hit : hits)
            EXPECT_NE(hit.place.length, 0u) << hit.left;
    }
}

// Enough entries to cross the stream's chunks many times, some of them
// with the bytes that make a chunk be parsed rather than indexed.
TEST_F(HitPlaceTest, PlacesHoldAcrossChunks)
{
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        bytes += "key" + std::to_string(i) + (i % 97 == 0 ? "\r\r" : "") + " value_" +
                 std::to_string(i * 7) + (i % 13 == 0 ? "\r\n" : "\n");
    }
    Write(bytes);
    for (const bool prefix : {false, true}) {
        TermTable table;
        const std::vector<PlacedHit> hits = Search(table, "key1", prefix);
        ASSERT_GT(hits.size(), 10000u);
        for (const PlacedHit& hit : hits)
            ASSERT_NE(hit.place.length, 0u) << hit.left;
    }
}

TEST_F(HitPlaceTest, TheFileStaysReadableAfterItsNameGoesAndAChangeIsNoticed)
{
    Write("alpha one\nbeta two\n");
    TermTable table;
    const std::vector<PlacedHit> hits = Search(table, "beta", false);
    ASSERT_EQ(hits.size(), 1u);
    const auto file = table.ShareFile();
    // The table moves on to another file, and the name goes.
    std::filesystem::remove(path_);
    Write("other x\n");
    ASSERT_EQ(table.LoadTermFile(path_), LoadStatus::Loaded);
    std::string buffer;
    std::string_view left, right;
    ASSERT_TRUE(file->Read(hits[0].place, encoding_, buffer, left, right));
    EXPECT_EQ(left, "beta");
    EXPECT_EQ(hits[0].left, "beta");
    EXPECT_EQ(right, "two");

    // The same file changed where it stands, its length kept, then cut
    // short: the place no longer holds the entry found there.
    Write("alpha one\nbeta two\n");
    TermTable again;
    const std::vector<PlacedHit> found = Search(again, "beta", false);
    const auto shared = again.ShareFile();
    {
        std::fstream same(path_, std::ios::binary | std::ios::in | std::ios::out);
        same.seekp(15);
        same << "w";
    }
    EXPECT_FALSE(shared->Read(found[0].place, encoding_, buffer, left, right));
    ASSERT_EQ(::truncate(path_.c_str(), 12), 0);
    EXPECT_FALSE(shared->Read(found[0].place, encoding_, buffer, left, right));
}

// A tab-separated file's hits found line by line come as places too, read
// back with their comments; the rest (a block in another form, lines after
// a hole) come with their fields.
TEST_F(HitPlaceTest, TabSeparatedLinesReadBackWithTheirComments)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        bool prefix;
        std::size_t placed;
    } cases[] = {
        {"comments and blanks", "# glossary\nfile\tfichier\tnote one\n  file name \tnom\r\n",
         "file", true, 2},
        {"a zero byte ends a field", std::string("ab\0x\tcd\nab\tce\n", 14), "c", false, 2},
        {"a mark, then UTF-8",
         "\xef\xbb\xbf\xe6\x97\xa5\xe6\x9c\xac\tnihon\tc\n\xe6\x97\xa5\tsun\n", "\xe6\x97\xa5",
         true, 2},
        {"the fallback's shorter text", "abcdefXX\tone\nabcdefYY\ttwo\n", "abcdefZZ", false, 2},
    };
    const std::string tab = path_ + ".tsv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(tab, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::string> fields;
        const EntryHitReceiver keep = [&](int64_t, std::string_view l, std::string_view r,
                                          std::string_view m) {
            fields.push_back(std::string(l) + "|" + std::string(r) + "|" + std::string(m));
        };
        SearchState state;
        state.SearchText = c.text;
        state.PrefixMode = c.prefix ? 1 : 0;
        ASSERT_EQ(SearchGlossaryFile(tab, GlossaryFormat::Tab, state, keep), LoadStatus::Loaded);
        const std::vector<std::string> expected = fields;
        fields.clear();
        std::vector<std::pair<std::size_t, HitPlace>> places;
        PlacedHits placed;
        placed.receiver = [&](int64_t, HitPlace at) {
            places.push_back({fields.size(), at});
            fields.emplace_back();
        };
        state.SearchText = c.text;
        ASSERT_EQ(SearchGlossaryFile(tab, GlossaryFormat::Tab, state, keep, {},
                                     FileEncoding::Detect, true, &placed),
                  LoadStatus::Loaded);
        ASSERT_NE(placed.file, nullptr);
        EXPECT_EQ(places.size(), c.placed);
        for (const auto& [row, at] : places) {
            std::string buffer;
            std::string_view l, r, m;
            ASSERT_TRUE(placed.file->Read(at, state.Encoding, buffer, l, r, &m));
            fields[row] = std::string(l) + "|" + std::string(r) + "|" + std::string(m);
        }
        EXPECT_EQ(fields, expected);
    }
    std::filesystem::remove(tab);
}

// The search's text turned into another of the same length in the middle
// of a long field, as an edit in place does it: the entry's length and
// both ends of each field stay, yet the row no longer holds a hit. Every
// other entry still reads back.
TEST_F(HitPlaceTest, AnEditInsideALongFieldIsNoticed)
{
    const std::string pad(40, 'p');
    const struct {
        const char* name;
        bool tab;
        std::string bytes;
        bool prefix;
    } cases[] = {
        {"a term file's second field", false,
         "needle one\nkey " + pad + "needle" + pad + "\nneedles two\n", false},
        {"a term file's first field", false,
         "needle one\n" + pad + "needle" + pad + " value\nneedles two\n", false},
        {"a second field with underscores", false,
         "needle one\nkey " + pad + "_needle_" + pad + "\nneedles two\n", false},
        {"a tab-separated line's second field", true,
         "needle\tone\nkey\t" + pad + "needle" + pad + "\nneedles\ttwo\n", false},
        {"a tab-separated line's comment", true,
         "needle\tone\nneedle\tkey\t" + pad + "needle" + pad + "\nneedles\ttwo\n", true},
    };
    const std::string tab = path_ + ".tsv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& path = c.tab ? tab : path_;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        SearchState state;
        state.SearchText = "needle";
        state.PrefixMode = c.prefix ? 1 : 0;
        std::vector<HitPlace> places;
        std::shared_ptr<const EntryFile> file;
        TermTable table;
        if (c.tab) {
            PlacedHits placed;
            placed.receiver = [&](int64_t, HitPlace at) { places.push_back(at); };
            const EntryHitReceiver none = [](int64_t, std::string_view, std::string_view,
                                             std::string_view) {};
            ASSERT_EQ(SearchGlossaryFile(tab, GlossaryFormat::Tab, state, none, {},
                                         FileEncoding::Detect, true, &placed),
                      LoadStatus::Loaded);
            file = placed.file;
        } else {
            ASSERT_EQ(table.LoadTermFile(path_), LoadStatus::Loaded);
            ASSERT_EQ(SearchTerms(table, state,
                                  [&](int64_t, std::string_view, std::string_view, HitPlace at) {
                                      places.push_back(at);
                                  }),
                      LoadStatus::Loaded);
            file = table.ShareFile();
        }
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(places.size(), 3u);
        std::string buffer;
        std::string_view left, right;
        for (const HitPlace& at : places)
            ASSERT_TRUE(file->Read(at, state.Encoding, buffer, left, right));
        {
            std::fstream same(path, std::ios::binary | std::ios::in | std::ios::out);
            same.seekp(static_cast<std::streamoff>(c.bytes.find(pad + "needle") + pad.size()));
            same << "XXXXXX";
        }
        EXPECT_TRUE(file->Read(places[0], state.Encoding, buffer, left, right));
        EXPECT_FALSE(file->Read(places[1], state.Encoding, buffer, left, right));
        EXPECT_TRUE(file->Read(places[2], state.Encoding, buffer, left, right));
    }
    std::filesystem::remove(tab);
}

TEST_F(HitPlaceTest, InputThatIsNotTheFilesBytesComesWithoutPlaces)
{
    // UTF-16 is searched in a UTF-8 copy.
    Write(std::string("\xff\xfe"
                      "a\0 \0b\0\n\0",
                      10));
    TermTable utf16;
    const std::vector<PlacedHit> hits = Search(utf16, "a", true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].place.length, 0u);

    // A kernel file's text is made afresh at every read.
    ASSERT_EQ(table_.LoadTermFile("/proc/self/status"), LoadStatus::Loaded);
    SearchState state;
    state.SearchText = "Name";
    state.PrefixMode = 1;
    std::vector<HitPlace> places;
    EXPECT_EQ(SearchTerms(table_, state,
                          [&](int64_t, std::string_view, std::string_view, HitPlace at) {
                              places.push_back(at);
                          }),
              LoadStatus::Loaded);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].length, 0u);

    // A table read into memory has no file to read again.
    TermTable table;
    table.LoadTermBytes("a b\n");
    EXPECT_EQ(table.ShareFile(), nullptr);
}

} // namespace
} // namespace glossik
