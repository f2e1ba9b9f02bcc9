/*
 * Checks how TermTable turns bytes into pairs of fields, first from memory and then from files on
 * disk. The table-driven cases each load one byte string and compare every entry with a
 * written-out list. The later tests reuse one table for several loads, where nothing of an earlier
 * load may show through, even when the new load fails. The file tests work in a directory of their
 * own and cover which kinds of file may load, including a name that changes under the reader.
 */
#include "TermBytes.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace glossik::test {
namespace {

struct LoadCase {
    const char* name;
    std::string bytes;
    Pairs expected;
};

// GoogleTest finds this overload by its argument's namespace and prints the case's name in failure
// messages, in place of a dump of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsTheEntries)
{
    TermTable table;
    table.LoadTermBytes(GetParam().bytes);
    EXPECT_EQ(EntriesOf(table), GetParam().expected);
}

// Thirteen letters joined by twelve underscores, so a pass that stopped after ten would leave the
// last two in the field.
const std::string twelve = "a_b_c_d_e_f_g_h_i_j_k_l_m";

// Fields pair up in reading order and a line end is just another separator: "p q r\ns\n" gives p
// with q, then r with s. A CR is different: inside a field it vanishes and the parts join, so
// "ab\rde x" gives "abde", while between blanks it makes no field of its own. A first field left
// without a partner gets an empty second one. The lambda at the end makes each case's name part of
// its test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Format, LoadTest,
    ::testing::Values(
        LoadCase{"CrLf", "ab cd\r\nef gh\r\n", {{"ab", "cd"}, {"ef", "gh"}}},
        LoadCase{"Lf", "ab cd\nef gh\n", {{"ab", "cd"}, {"ef", "gh"}}}, LoadCase{"Empty", "", {}},
        LoadCase{"OnlySeparators", " \t\r\n\v\f\n\n", {}},
        LoadCase{"LastLineWithoutEnd", "ab cd\nef gh", {{"ab", "cd"}, {"ef", "gh"}}},
        LoadCase{"PairsAcrossLines", "p q r\ns\n", {{"p", "q"}, {"r", "s"}}},
        LoadCase{"TabsAndRunsOfBlanks", "a\t\t b  \t\nc\td", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"CtrlZEndsTheFile", "ab cd\nef gh\x1Aij kl\n", {{"ab", "cd"}, {"ef", "gh"}}},
        LoadCase{"CtrlZInsideAField", "ab cd\nef g\x1Ah ij\n", {{"ab", "cd"}, {"ef", "g"}}},
        LoadCase{"CrInsideAFieldJoins", "ab\rde x\r\n", {{"abde", "x"}}},
        LoadCase{"RunOfCrsInsideAField", "a\r\r\rb c\r", {{"ab", "c"}}},
        LoadCase{"CrBetweenSeparators", "a \r b\n", {{"a", "b"}}},
        LoadCase{"CrBeforeTheFirstField", "\rab\rc d", {{"abc", "d"}}},
        LoadCase{"UnderscoresInSecondField", "t term_of_art\n", {{"t", "term of art"}}},
        // Every underscore of a second field is a blank, not only the first ten.
        LoadCase{"TwelveUnderscores", "x " + twelve, {{"x", "a b c d e f g h i j k l m"}}},
        LoadCase{"UnderscoresInFirstFieldStay", "a_b c_d", {{"a_b", "c d"}}},
        LoadCase{"FullWidthBlankIsAFieldByte",
                 "a" GLOSSIK_FW_BLANK "b c",
                 {{"a" GLOSSIK_FW_BLANK "b", "c"}}},
        LoadCase{
            "LeadingBlanksAndBlankLines", "\n\n   \t a b\n\n\n  c d\n", {{"a", "b"}, {"c", "d"}}},
        // The trail byte 0x5F of DA is no underscore.
        LoadCase{
            "DaInSecondField", "x " GLOSSIK_DA "_" GLOSSIK_DA, {{"x", GLOSSIK_DA " " GLOSSIK_DA}}},
        LoadCase{"DaAfterLeadRun", "x \x81\x81" GLOSSIK_DA "_", {{"x", "\x81\x81" GLOSSIK_DA " "}}},
        LoadCase{"SingleByteKatakanaBeforeUnderscore", "x \xB1_\xB2", {{"x", "\xB1 \xB2"}}},
        LoadCase{"LoneFirstFieldAtEnd", "a b\nc\n", {{"a", "b"}, {"c", ""}}},
        // A zero byte ends the field's text; the pairing after it is unchanged.
        LoadCase{"ZeroByteInFirstField", Bytes("ab\0cd ef\ngh ij"), {{"ab", "ef"}, {"gh", "ij"}}},
        LoadCase{"ZeroByteInSecondField", Bytes("ab c\0_d\ngh ij"), {{"ab", "c"}, {"gh", "ij"}}},
        LoadCase{"ZeroByteStartsAField", Bytes("\0x y"), {{"", "y"}}},
        LoadCase{"OtherControlBytesAreFieldBytes",
                 "a\x01"
                 "b c\x1F",
                 {{"a\x01"
                   "b",
                   "c\x1F"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Load, ShorterLoadAfterLongerOne)
{
    TermTable table;
    table.LoadTermBytes("1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h\n");
    ASSERT_EQ(table.EntryCount(), 8);
    table.LoadTermBytes("p q\nr s\nt u\nv w\nx y\n");
    EXPECT_EQ(table.EntryCount(), 5);
    // Indexes start at 0, so 4 is the last of the five entries, a slot that held "5" in the longer
    // load.
    EXPECT_EQ(table.LeftFields(4), "x");
    // A lone first field never takes the second field of an earlier load.
    table.LoadTermBytes("z");
    EXPECT_EQ(EntriesOf(table), (Pairs{{"z", ""}}));
}

TEST(Load, NoLimitOnEntriesOrFieldLength)
{
    std::string bytes;
    // The short entries take indexes 0 to 19999, which leaves 20000 for the huge one and makes the
    // count 20001.
    for (int i = 0; i < 20000; ++i)
        bytes += "w" + std::to_string(i) + " g_" + std::to_string(i) + "\r\n";
    // One mebibyte, used for both fields of a single entry.
    const std::string huge(1 << 20, 'x');
    bytes += huge + " " + huge + "\r\n";
    TermTable table;
    table.LoadTermBytes(bytes);
    ASSERT_EQ(table.EntryCount(), 20001);
    EXPECT_EQ(table.LeftFields(19999), "w19999");
    EXPECT_EQ(table.RightFields(19999), "g 19999");
    EXPECT_EQ(table.LeftFields(20000), huge);
    EXPECT_EQ(table.RightFields(20000), huge);
}

class LoadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test runs in parallel from sharing, or removing,
        // each other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("glossik-load-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = dir_ / name;
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before a caller loads it. Binary mode keeps CRs as written, and an existing file of that
        // name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(LoadFileTest, ReadsAFileAfreshEveryTime)
{
    TermTable table;
    const auto path = Write("word.txt", "a b\r\n");
    ASSERT_EQ(table.LoadTermFile(path), LoadStatus::Loaded);
    EXPECT_EQ(EntriesOf(table), (Pairs{{"a", "b"}}));
    Write("word.txt", "c d_e\r\nf g\r\n");
    ASSERT_EQ(table.LoadTermFile(path), LoadStatus::Loaded);
    EXPECT_EQ(EntriesOf(table), (Pairs{{"c", "d e"}, {"f", "g"}}));
}

TEST_F(LoadFileTest, EmptyFileLoadsWithNoEntries)
{
    TermTable table;
    EXPECT_EQ(table.LoadTermFile(Write("empty.txt", "")), LoadStatus::Loaded);
    EXPECT_EQ(table.EntryCount(), 0);
}

TEST_F(LoadFileTest, UnopenableFilesFailWithNoEntries)
{
    TermTable table;
    const auto good = Write("word.txt", "a b\n");
    // A name that does not exist, a directory and an empty name.
    for (const std::string& name :
         {(dir_ / "missing.txt").string(), dir_.string(), std::string()}) {
        // Loading a good file first gives the table an entry, so the count of 0 below shows that
        // the failed load dropped it.
        ASSERT_EQ(table.LoadTermFile(good), LoadStatus::Loaded);
        EXPECT_EQ(table.LoadTermFile(name), LoadStatus::CannotOpen) << name;
        EXPECT_EQ(table.EntryCount(), 0) << name;
    }
}

// The table reads whole files into memory: a FIFO would block it and a
// device may never end, so only regular files load.
TEST_F(LoadFileTest, TableLoadsRegularFilesOnly)
{
    const auto fifo = (dir_ / "fifo.txt").string();
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would wait
    // here for ever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TermTable table;
    EXPECT_EQ(table.LoadTermFile(fifo), LoadStatus::CannotOpen);
    EXPECT_EQ(table.LoadTermFile("/dev/zero"), LoadStatus::CannotOpen);
    EXPECT_EQ(table.EntryCount(), 0);
}

// A regular file exchanged for a FIFO between a check and the open must not
// block the window: the table opens without blocking and checks what it
// opened. Bounded in time: a blocked load ends the test run.
TEST_F(LoadFileTest, AFileSwappedForAFifoNeverBlocks)
{
    const auto file = Write("word.txt", "a b\n");
    const auto fifo = (dir_ / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The exchange is atomic, so both names exist at every moment and only what they stand for
    // changes. This first call finds out whether the file system can do it; afterwards word.txt
    // names the FIFO until the swapper turns it back.
    if (::syscall(SYS_renameat2, AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) !=
        0)
        GTEST_SKIP() << "this file system cannot exchange names: " << std::strerror(errno);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            ::syscall(SYS_renameat2, AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(),
                      RENAME_EXCHANGE);
    });
    std::atomic<int> loaded{0};
    std::atomic<bool> done{false};
    std::thread loads([&] {
        for (int i = 0; i < 3000; ++i) {
            TermTable table;
            // The name stood for the FIFO at that moment; being refused is a correct outcome, so
            // the round is not counted.
            if (table.LoadTermFile(file) != LoadStatus::Loaded)
                continue;
            SearchState state{"a", 0, 0};
            // Loading alone does not read the entries; the search streams the file, so reading is
            // put to the test as well as opening.
            SearchTerms(table, state, [](int64_t, std::string_view, std::string_view) {});
            ++loaded;
        }
        done = true;
    });
    // At most 300 waits of 100 ms, about 30 seconds for all 3000 rounds.
    for (int waited = 0; !done && waited < 300; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    swapper.join();
    if (!done) {
        ADD_FAILURE() << "a load blocked on the FIFO";
        // Leaving the scope with a joinable thread would call std::terminate, and joining would
        // hang, so the process ends at once, without running TearDown.
        std::_Exit(1); // the blocked thread cannot be joined
    }
    loads.join();
    // If every load had been refused, the test would have passed without reading a single file.
    EXPECT_GT(loaded, 0);
}

TEST(Load, SampleGlossaryLoads)
{
    TermTable table;
    ASSERT_EQ(table.LoadTermFile(GLOSSIK_EXAMPLES_DIR "/word.txt"), LoadStatus::Loaded);
    EXPECT_GE(table.EntryCount(), 150);
    EXPECT_LE(table.EntryCount(), 300);
    for (int32_t i = 0; i < table.EntryCount(); ++i) {
        EXPECT_FALSE(table.LeftFields(i).empty());
        EXPECT_FALSE(table.RightFields(i).empty()) << table.LeftFields(i);
        const std::string_view right = table.RightFields(i);
        // An underscore byte may remain in a second field only as the trail byte of a two-byte
        // character, which is never a character boundary. Each one found is checked, and the
        // search goes on from the next byte.
        for (std::size_t p = right.find('_'); p != std::string_view::npos;
             p = right.find('_', p + 1))
            EXPECT_FALSE(cp932::IsCharBoundary(right, p)) << table.LeftFields(i);
    }
}

} // namespace
} // namespace glossik::test

namespace glossik::test {
namespace {

// The underscore pass takes whole blocks of bytes at a time where it can: a
// DA or a lone lead byte at every offset must still be read as a character.
TEST(Load, UnderscorePassAtEveryOffset)
{
    // The run of k letters moves all that follows one byte further each round, so each mark meets
    // the block edges at different places.
    for (std::size_t k = 0; k < 40; ++k) {
        // Two-byte characters with and without 0x5F as trail byte, and a single-byte katakana that
        // must not swallow the underscore after it.
        for (const std::string& mark : {std::string(GLOSSIK_DA), std::string("\x88\x9F"),
                                        std::string("\xE0\x5F"), std::string("\xB1")}) {
            // The closing 0x81 is a lead byte with no trail byte before the line end; it must stay
            // as it is, and the line must still end there.
            const std::string right =
                std::string(k, 'a') + "_" + mark + "_" + GLOSSIK_DA + std::string(20, '_') + "\x81";
            // Built piece by piece, because replacing every 0x5F in the input would also damage
            // the trail bytes. For k = 2 it is "aa", a blank, the mark, a blank, DA, twenty blanks
            // and the lone lead byte.
            std::string expected =
                std::string(k, 'a') + " " + mark + " " + GLOSSIK_DA + std::string(20, ' ') + "\x81";
            TermTable table;
            table.LoadTermBytes("w " + right + "\n");
            ASSERT_EQ(table.EntryCount(), 1);
            EXPECT_EQ(table.RightFields(0), expected) << "offset " << k;
        }
    }
}

} // namespace
} // namespace glossik::test
