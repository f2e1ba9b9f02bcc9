#include "PipeFeed.h"
#include "ProcessIo.h"
#include "TermBytes.h"
#include "formats/TermParser.h"
#include "glossik/testing/FormSearches.h"
#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"
#include "source/StreamingLimits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <tuple>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace glossik::test {
namespace {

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
        for (std::size_t split = 0; split <= input.size(); ++split)
            EXPECT_EQ(ParseSplit(input, split), whole)
                << "input " << ::testing::PrintToString(input) << " split at " << split;
    }
}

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
                ("glossik-stream-" + std::to_string(::getpid()) + ".txt");
        // About a megabyte, so entries straddle the streaming reads, with the
        // awkward bytes sprinkled in.
        std::mt19937 rng(7);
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
        bytes += std::string(300000, 'L') + " " + std::string(300000, 'R') + "to\r\n";
        bytes += "last";
        std::ofstream(path_, std::ios::binary) << bytes;
        bytes_ = std::move(bytes);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    std::filesystem::path path_;
    std::string bytes_;
};

TEST_F(StreamingFileTest, MatchesLoadThenSearch)
{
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
        ASSERT_GT(table.EntryCount(), 0); // read whole: the reference does not stream
        SearchState viaTable{text, mode, 0};
        std::vector<Hit> expected;
        SearchTerms(table, viaTable, [&](int32_t row, std::string_view l, std::string_view r) {
            expected.push_back({row, std::string(l), std::string(r)});
        });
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

        // A pipe cannot be read twice: the fallback's hits come from the one read.
        SearchState piped{text, mode, 0};
        std::vector<Hit> gotPiped;
        ASSERT_EQ(
            SearchPiped(
                bytes_, piped,
                [&](int64_t row, std::string_view l, std::string_view r) {
                    gotPiped.push_back({static_cast<int32_t>(row), std::string(l), std::string(r)});
                }),
            LoadStatus::Loaded);
        EXPECT_EQ(gotPiped, expected) << text;
        EXPECT_EQ(piped.HitCount, viaTable.HitCount) << text;
        EXPECT_EQ(piped.SearchText, viaTable.SearchText) << text;
    }
}

// The streamed index notes where the search text's rarest pair of bytes (or
// its one byte, or for a prefix search a field starting with its first
// letter) stands while it reads every byte for the fields anyway. Occurrences
// and look-alikes land at every offset of a 64-byte block and across blocks
// and reads; the table search, which looks with memchr, must agree, on the
// vector scans and the portable one.
TEST(Streaming, TheIndexPicksOutEveryOccurrence)
{
    const std::vector<std::string> pieces = {
        "to",   "t",    "o",        "qx",         "q",   "xq",       GLOSSIK_NIHON,
        "\x93", "\xfa", GLOSSIK_GO, GLOSSIK_FW_U, "Tom", "\x87\x90", "\xfa\x5a",
        "zq",   "zqx",  "ab",       "aB",         "Ab",  GLOSSIK_DI};
    std::mt19937 rng(99);
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        for (int field = 0; field < 2; ++field) {
            const int n = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < n; ++k)
                bytes += pieces[rng() % pieces.size()];
            bytes += field == 0 ? (rng() % 2 ? " " : "\t") : (rng() % 2 ? "\n" : "\r\n");
        }
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-probe-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << bytes;
    const std::vector<std::pair<std::string, int32_t>> searches = {
        {"t", 0},    {"to", 0},   {"qx", 0},         {"zqx", 0},      {GLOSSIK_NIHON, 0},
        {"\xfa", 0}, {"Tomt", 0}, {"zqxzqxzq", 0},   {"\x87\x90", 0}, {"\xfa\x5a", 0},
        {"ab", 1},   {"TO", 1},   {GLOSSIK_FW_U, 1}, {"q", 1}};
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        for (const std::size_t readSize : {std::size_t{SIZE_MAX}, std::size_t{777}}) {
            detail::SetStreamingLimits(64 * 1024, readSize);
            for (const auto& [text, mode] : searches) {
                TermTable table;
                ASSERT_EQ(table.LoadTermFile(path.string()), LoadStatus::Loaded);
                ASSERT_GT(table.EntryCount(), 0); // read whole: looked through with memchr
                SearchState viaTable{text, mode, 0};
                std::vector<Hit> expected;
                SearchTerms(table, viaTable,
                            [&](int32_t row, std::string_view l, std::string_view r) {
                                expected.push_back({row, std::string(l), std::string(r)});
                            });
                SearchState streamed{text, mode, 0};
                std::vector<Hit> got;
                ASSERT_EQ(SearchTermFile(path.string(), streamed,
                                         [&](int32_t row, std::string_view l, std::string_view r) {
                                             got.push_back({row, std::string(l), std::string(r)});
                                         }),
                          LoadStatus::Loaded);
                EXPECT_FALSE(expected.empty()) << ::testing::PrintToString(text);
                EXPECT_EQ(got, expected)
                    << ::testing::PrintToString(text) << " mode " << mode << ", scan "
                    << static_cast<int>(scan) << ", reads of " << readSize;
                EXPECT_EQ(streamed.SearchText, viaTable.SearchText);
            }
        }
    }
    detail::SetStreamingLimits();
    detail::UseInstructionSet(detail::InstructionSet::Widest);
    std::filesystem::remove(path);
}

TEST(Streaming, UnopenableFile)
{
    SearchState state{"a", 0, 5};
    EXPECT_EQ(SearchTermFile("/nonexistent/word.txt", state,
                             [](int32_t, std::string_view, std::string_view) {}),
              LoadStatus::CannotOpen);
    EXPECT_EQ(state.HitCount, 0);
}

TEST(Streaming, ShrinkingAWaitingEntryKeepsItsMeaning)
{
    // A waiting entry, then what follows it: shrunk or not, the whole parses alike.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Bytes("ab\0xyz\0w"), " cd ef"},      // a first field cut by a zero byte
        {Bytes("ab\0xyz"), "tail cd"},        // the cut field goes on after the wait
        {Bytes("ab cd\0zz"), "zz\nef gh"},    // the second field cut
        {Bytes("\0\0\0\0"), "\0\0 x y"},      // zero bytes only
        {"a\r\r\rb", "\r\rc d"},              // CRs inside a field vanish
        {"a \t\n\x0b\x0c   \r\n", "  b c"},   // a run of separators
        {"a", "b c"},                         // a plain field that goes on
        {"  \r\n a", " b"},                   // separators before the entry
        {Bytes("x\0\r \r"), "\ry z"},         // CR around a separator after a cut
        {Bytes("p\0" GLOSSIK_DA "q"), "_ r"}, // double-byte bytes after the cut
    };
    for (const auto& [waiting, rest] : cases) {
        std::string shrunk = waiting;
        shrunk.resize(detail::CompactPending(shrunk.data(), shrunk.size()));
        EXPECT_EQ(ParseWhole(shrunk + rest), ParseWhole(waiting + rest))
            << ::testing::PrintToString(waiting) << " + " << ::testing::PrintToString(rest)
            << " shrunk to " << ::testing::PrintToString(shrunk);
        EXPECT_LE(shrunk.size(), waiting.size());
        EXPECT_EQ(shrunk.find_first_of("\r\t\n"), std::string::npos)
            << ::testing::PrintToString(shrunk);
    }
    // What stays is the text before each zero byte, the zero and a blank.
    std::string cut = Bytes("ab\0") + std::string(100000, 'x') + std::string(50000, ' ') +
                      Bytes("cd\0") + std::string(100000, '\0');
    EXPECT_EQ(cut.substr(0, detail::CompactPending(cut.data(), cut.size())), Bytes("ab\0 cd\0"));
}

// Searches both ways and returns the hits, for comparing one input with another.
std::vector<Hit> Hits(const std::function<LoadStatus(SearchState&, HitReceiver)>& search,
                      const std::string& text, int32_t mode, std::string* finalText = nullptr)
{
    SearchState state{text, mode, 0};
    std::vector<Hit> hits;
    const LoadStatus status =
        search(state, [&](int64_t row, std::string_view l, std::string_view r) {
            hits.push_back({static_cast<int32_t>(row), std::string(l), std::string(r)});
        });
    EXPECT_EQ(status, LoadStatus::Loaded);
    EXPECT_EQ(state.HitCount, static_cast<int64_t>(hits.size()));
    if (finalText)
        *finalText = state.SearchText;
    return hits;
}

class SparseFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("glossik-sparse-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the pieces at their offsets, leaving what lies between unwritten
    // (a hole where the file system makes one), and returns what the file
    // reads as.
    std::string WriteSparse(const std::filesystem::path& path,
                            const std::vector<std::pair<off_t, std::string>>& pieces, off_t size)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        std::string content(static_cast<std::size_t>(size), '\0');
        for (const auto& [at, bytes] : pieces) {
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at),
                      static_cast<ssize_t>(bytes.size()));
            content.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
        }
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return content;
    }

    std::filesystem::path dir_;
};

TEST_F(SparseFileTest, AHoleReadsAsTheZeroBytesItHolds)
{
    constexpr off_t kMiB = 1 << 20;
    struct Layout {
        const char* name;
        std::vector<std::pair<off_t, std::string>> pieces;
        off_t size;
    };
    const std::vector<Layout> layouts = {
        {"hole after a separator", {{0, "ab cd\n"}, {kMiB, "ef gh\nij kl"}}, kMiB + 11},
        {"hole inside a first field", {{0, "ab cd\nef"}, {kMiB, "gh ij\nkl mn"}}, kMiB + 11},
        {"hole inside a second field", {{0, "ab cd\nef g"}, {kMiB, "h ij kl"}}, kMiB + 7},
        {"hole between the fields", {{0, "ab cd ef "}, {kMiB, " gh ij"}}, kMiB + 6},
        {"hole at the start", {{kMiB, "ab cd\nef gh"}}, kMiB + 11},
        {"hole at the end", {{0, "ab cd\nef"}}, 3 * kMiB},
        {"two holes", {{0, "ab c"}, {kMiB, "d ef"}, {3 * kMiB, "gh\nabc x_y"}}, 3 * kMiB + 10},
        {"only a hole", {}, 4 * kMiB},
    };
    for (const Layout& layout : layouts) {
        const auto sparse = dir_ / "sparse.txt";
        const auto dense = dir_ / "dense.txt";
        const std::string content = WriteSparse(sparse, layout.pieces, layout.size);
        std::ofstream(dense, std::ios::binary) << content;
        for (const auto& [text, mode] : std::vector<std::pair<std::string, int32_t>>{
                 {"a", 0}, {"gh", 0}, {"c", 1}, {"e", 1}, {"abcdefXY", 0}, {"x y", 0}}) {
            TermTable table;
            table.LoadTermBytes(content);
            std::string wantText;
            std::string sparseText;
            const auto want = Hits(
                [&](SearchState& s, HitReceiver r) {
                    SearchTerms(table, s, r);
                    return LoadStatus::Loaded;
                },
                text, mode, &wantText);
            const auto viaSparse =
                Hits([&](SearchState& s,
                         HitReceiver r) { return SearchTermFile(sparse.string(), s, r); },
                     text, mode, &sparseText);
            const auto viaDense = Hits(
                [&](SearchState& s, HitReceiver r) { return SearchTermFile(dense.string(), s, r); },
                text, mode);
            EXPECT_EQ(viaSparse, want) << layout.name << ", text " << text;
            EXPECT_EQ(viaDense, want) << layout.name << ", text " << text;
            EXPECT_EQ(sparseText, wantText) << layout.name << ", text " << text;
        }
    }
}

TEST(Streaming, FallbackOnAPipeDeliversTheShorterTextsHits)
{
    // The longer texts find nothing until late, or never: their hits must not
    // mix with those of a shorter text, and the rows restart for the one that wins.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"abcdef1 x\nabcdefgh y\nabcd z\n", "abcdefgh", {"abcdefgh"}},
        {"abcdef1 x\nabcdXX y\nabcdef2 z\n", "abcdefQQ", {"abcdef1", "abcdef2"}},
        {"abcd1 x\nabcdXX y\nzz abcd\n", "abcdefQQ", {"abcd1", "abcdXX", "zz"}},
        {"abcd1 x\nabcdef1 y\nabcdefQQ z\n", "abcdefQQ", {"abcdefQQ"}},
        {"q r\n", "abcdefQQ", {}},
    };
    for (const auto& [file, text, lefts] : cases) {
        TermTable table;
        table.LoadTermBytes(file);
        std::string wantText;
        std::string gotText;
        const auto want = Hits(
            [&](SearchState& s, HitReceiver r) {
                SearchTerms(table, s, r);
                return LoadStatus::Loaded;
            },
            text, 0, &wantText);
        const auto got =
            Hits([&](SearchState& s, HitReceiver r) { return SearchPiped(file, s, r); }, text, 0,
                 &gotText);
        EXPECT_EQ(got, want) << file;
        EXPECT_EQ(gotText, wantText) << file;
        std::vector<std::string> gotLefts;
        for (const Hit& h : got)
            gotLefts.push_back(h.left);
        EXPECT_EQ(gotLefts, lefts) << file;
    }
}

TEST(Streaming, ScratchFileFailureFallsBackToMemoryThenIsReported)
{
    // The shortened text's hits on a pipe are held, beyond the first few
    // megabytes in a scratch file; without a place for one they stay in
    // memory up to a bound, and past it the search must say so, not report
    // no hits.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    auto restore = [&] {
        if (old)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    };
    struct Case {
        int entries;
        std::size_t fieldBytes;
        LoadStatus want;
    } cases[] = {
        {250000, 32, LoadStatus::Loaded},        // 16 MB of hits: held in memory
        {320000, 200, LoadStatus::ScratchError}, // 72 MB: past the bound
    };
    for (const Case& c : cases) {
        std::string many;
        for (int i = 0; i < c.entries; ++i)
            many += "abcdef1 x_" + std::string(c.fieldBytes, 'y') + "\n";
        ::setenv("TMPDIR", "/nonexistent/glossik-scratch", 1);
        SearchState state{"abcdefgh", 0, 0};
        std::int64_t delivered = 0;
        errno = 0;
        const LoadStatus status =
            SearchPiped(many + "abcd y\n", state,
                        [&](int64_t, std::string_view, std::string_view) { ++delivered; });
        const int error = errno;
        restore();
        EXPECT_EQ(status, c.want) << c.entries << " entries";
        if (c.want == LoadStatus::Loaded) {
            EXPECT_EQ(delivered, c.entries);
            EXPECT_EQ(state.SearchText, "abcdef");
        } else {
            EXPECT_NE(error, 0);
        }
    }

    // A pipe whose longer text finds something needs no scratch file at all.
    ::setenv("TMPDIR", "/nonexistent/glossik-scratch", 1);
    SearchState found{"abcdefgh", 0, 0};
    const LoadStatus foundStatus = SearchPiped("abcdefgh x\nabcd y\n", found,
                                               [](int64_t, std::string_view, std::string_view) {});
    restore();
    EXPECT_EQ(foundStatus, LoadStatus::Loaded);
    EXPECT_EQ(found.HitCount, 1);
}

TEST(Streaming, ReadErrorIsReported)
{
    // A folder opens but cannot be read: the search must not end as one
    // that found nothing.
    const int fd = ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::FILE* folder = ::fdopen(fd, "rb");
    SearchState state{"a", 0, 0};
    errno = 0;
    EXPECT_EQ(SearchTermFile(folder, state, [](int64_t, std::string_view, std::string_view) {}),
              LoadStatus::ReadError);
    EXPECT_EQ(errno, EISDIR);
    std::fclose(folder);
}

TEST(Streaming, NonBlockingPipeIsWaitedFor)
{
    // Another program may leave a shared pipe non-blocking: an empty pipe
    // then is a pause, not the end of the file or an error.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
    std::thread writer([out = fds[1]] {
        for (const char* piece : {"ab c", "d\nef ", "gh\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_GT(::write(out, piece, std::strlen(piece)), 0);
        }
        ::close(out);
    });
    std::FILE* in = ::fdopen(fds[0], "rb");
    SearchState state{"e", 0, 0};
    std::vector<std::string> lefts;
    EXPECT_EQ(SearchTermFile(
                  in, state,
                  [&](int64_t, std::string_view l, std::string_view) { lefts.emplace_back(l); }),
              LoadStatus::Loaded);
    std::fclose(in);
    writer.join();
    EXPECT_EQ(lefts, std::vector<std::string>{"ef"});
}

// Read calls made so far by this process, or -1 where the kernel keeps no count.
long ReadCalls()
{
    return ProcessIo("syscr:");
}

TEST(Streaming, ALongHitIsReadAgainInGrowingReads)
{
    // A hit on an entry longer than the buffer is read again whole, and its
    // bytes are looked through after every read until it ends: reads of a
    // fixed small size there made the work grow with the square of the entry
    // (minutes for a field of some hundred MiB).
    if (ReadCalls() < 0)
        GTEST_SKIP() << "no read count in /proc/self/io";
    const std::size_t longField = (4u << 20) - 4096; // a small file: the smallest reads
    const std::string content = "ab cd\n" + std::string(longField, 'x') + " yq\nef gh\n";
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-longhit-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << content;
    for (const auto& [text, mode] : std::vector<std::pair<std::string, int32_t>>{
             {"yq", 0}, {"xxxxxxxx", 0}, {"x", 1}, {"Y", 1}}) {
        std::vector<std::size_t> lengths;
        SearchState state{text, mode, 0};
        const long before = ReadCalls();
        ASSERT_EQ(SearchTermFile(path.string(), state,
                                 [&](int64_t, std::string_view l, std::string_view r) {
                                     lengths.push_back(l.size() + r.size());
                                 }),
                  LoadStatus::Loaded);
        const long reads = ReadCalls() - before;
        EXPECT_EQ(lengths, std::vector<std::size_t>{longField + 2}) << text;
        // One pass over the file to find the hit and one to take it again;
        // a pass in 64 KiB steps is already more than that needs.
        EXPECT_LT(reads, static_cast<long>(content.size() / (64 * 1024)))
            << text << " mode " << mode;
    }
    std::filesystem::remove(path);
}

TEST(Streaming, CountsAndRowsAre64Bit)
{
    // A streamed file has no entry limit: 2^31 one-letter entries are 8 GiB,
    // which a test cannot afford, so the types are what is checked here;
    // bench/count-beyond-2g.sh runs the real thing.
    static_assert(std::is_same_v<decltype(SearchState::HitCount), int64_t>);
    int64_t seen = -1;
    auto note = [&](int64_t row, std::string_view, std::string_view) { seen = row; };
    const HitReceiver receiver(note);
    receiver(int64_t{1} << 33, {}, {});
    EXPECT_EQ(seen, int64_t{1} << 33);
}

} // namespace
} // namespace glossik::test
