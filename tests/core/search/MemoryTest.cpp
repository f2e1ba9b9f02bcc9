// The table gives its memory back: a load of a much smaller file, or an
// explicit release, must not leave a large earlier load's buffers pinned.
// Fresh memory mapped in ahead keeps what it holds.

#include "TermBytes.h"
#include "source/Buffers.h"

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace glossik::test {
namespace {

constexpr std::size_t kLarge = 3 * kKeptBufferBytes; // well above what is kept

// Plain text goes through the index; a control byte in a field sends the
// file through the full parser, which cuts out every entry.
std::string LargeGlossary(bool plain)
{
    const std::string line = plain ? "word meaning_of_the_word\r\n" : "word\x01 meaning\r\n";
    std::string out;
    out.reserve(kLarge + line.size());
    while (out.size() < kLarge)
        out += line;
    return out;
}

struct MemoryCase {
    const char* name;
    bool plain;
};

class TableMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(TableMemoryTest, ASmallLoadAfterALargeOneShrinksTheBuffers)
{
    TermTable table;
    table.LoadTermBytes(LargeGlossary(GetParam().plain));
    SearchState state{"word", 0, 0};
    SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
    ASSERT_GT(state.HitCount, 100000);
    ASSERT_GE(table.ReservedBytes(), kLarge);

    table.LoadTermBytes("small thing\r\nother one\r\n");
    EXPECT_LT(table.ReservedBytes(), kKeptBufferBytes);
    EXPECT_EQ(EntriesOf(table), (Pairs{{"small", "thing"}, {"other", "one"}}));
    state = {"thing", 0, 0};
    SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
    EXPECT_EQ(state.HitCount, 1);
}

TEST_P(TableMemoryTest, ReleaseGivesBackALargeTextAndKeepsTheCount)
{
    TermTable table;
    table.LoadTermBytes(LargeGlossary(GetParam().plain));
    const int32_t count = table.EntryCount();
    SearchState state{"meaning", 0, 0};
    SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
    table.ReleaseLargeBuffers();
    EXPECT_LT(table.ReservedBytes(), kKeptBufferBytes);
    EXPECT_EQ(table.EntryCount(), count);
    state = {"meaning", 0, 0};
    SearchTerms(table, state, [](int32_t, std::string_view, std::string_view) {});
    EXPECT_EQ(state.HitCount, 0); // the text is gone until the next load
    table.LoadTermBytes("a b\r\n");
    EXPECT_EQ(EntriesOf(table), (Pairs{{"a", "b"}}));
}

INSTANTIATE_TEST_SUITE_P(Paths, TableMemoryTest,
                         ::testing::Values(MemoryCase{"Indexed", true},
                                           MemoryCase{"Parsed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableMemory, ReleaseKeepsAnOrdinaryTableWhole)
{
    TermTable table;
    table.LoadTermBytes("k1 to_go\r\nk2 into\r\n");
    const std::size_t held = table.ReservedBytes();
    table.ReleaseLargeBuffers();
    EXPECT_EQ(table.ReservedBytes(), held);
    EXPECT_EQ(EntriesOf(table), (Pairs{{"k1", "to go"}, {"k2", "into"}}));
}

TEST(TableMemory, SimilarSizesReuseTheBuffer)
{
    // Shrinking is for a much smaller file only: a file a little smaller
    // than the last keeps the buffer, whose memory is already touched.
    TermTable table;
    table.LoadTermBytes(LargeGlossary(true));
    const std::size_t held = table.ReservedBytes();
    table.LoadTermBytes(LargeGlossary(true).substr(0, kLarge / 2));
    EXPECT_EQ(table.ReservedBytes(), held);
}

TEST(TableMemory, FileLoadsShrinkToo)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("glossik-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto large = (dir / "large.txt").string();
    const auto small = (dir / "small.txt").string();
    std::ofstream(large, std::ios::binary) << LargeGlossary(true);
    std::ofstream(small, std::ios::binary) << "a b\r\n";
    // A loaded file is read when the entries are first looked at; a search
    // alone streams it and holds none of it.
    TermTable table;
    ASSERT_EQ(table.LoadTermFile(large), LoadStatus::Loaded);
    SearchState state{"a", 0, 0};
    SearchTerms(table, state, [](int64_t, std::string_view, std::string_view) {});
    EXPECT_GT(state.HitCount, 0);
    EXPECT_LT(table.ReservedBytes(), kKeptBufferBytes);
    ASSERT_GT(table.EntryCount(), 0);
    EXPECT_GE(table.ReservedBytes(), kLarge);
    ASSERT_EQ(table.LoadTermFile(small), LoadStatus::Loaded);
    ASSERT_EQ(table.EntryCount(), 1);
    EXPECT_LT(table.ReservedBytes(), kKeptBufferBytes);
    EXPECT_EQ(EntriesOf(table), (Pairs{{"a", "b"}}));
    std::filesystem::remove_all(dir);
}

// Mapping pages in ahead must not change what they or their neighbours hold,
// nor the errno a caller reads after a failed call of its own; memory it may
// not write (a read-only mapping) is left alone without a fault.
TEST(Prefault, KeepsTheBytesAndErrno)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<char> bytes(5 * page);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    const std::vector<char> before = bytes;
    errno = EDOM;
    detail::Prefault(bytes.data() + 100, 3 * page);
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(bytes, before);

    void* readOnly = ::mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(readOnly, MAP_FAILED);
    errno = ERANGE;
    detail::Prefault(readOnly, 2 * page);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(static_cast<const char*>(readOnly)[page], 0);
    ::munmap(readOnly, 2 * page);
}

} // namespace
} // namespace glossik::test
