// A search's cancel flag: raised from another thread, it ends the streamed
// search at its next read, however the input goes on; the other glossary
// forms' read and search stop at it too.

#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace glossik::test {
namespace {

// A pipe that never ends: `piece` written over and over until the reader
// closes its end.
class EndlessPipe {
public:
    explicit EndlessPipe(std::string piece)
    {
        ::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        in_ = ::fdopen(fds[0], "rb");
        writer_ = std::thread([piece = std::move(piece), out = fds[1]] {
            while (::write(out, piece.data(), piece.size()) > 0) {
            }
            ::close(out);
        });
    }
    ~EndlessPipe()
    {
        if (in_)
            std::fclose(in_);
        if (writer_.joinable())
            writer_.join();
    }
    std::FILE* In() const { return in_; }

private:
    std::FILE* in_ = nullptr;
    std::thread writer_;
};

struct EndlessCase {
    const char* name;
    std::string piece;
    int32_t prefixMode;
};

class CancelEndless : public ::testing::TestWithParam<EndlessCase> {};

// Entries without end, and one entry without end (judged as it streams by):
// the flag ends both within moments, as an error, never as an answer.
TEST_P(CancelEndless, FlagEndsTheSearch)
{
    EndlessPipe pipe(GetParam().piece);
    ASSERT_NE(pipe.In(), nullptr);
    std::atomic<bool> cancel{false};
    SearchState state;
    state.SearchText = "a";
    state.PrefixMode = GetParam().prefixMode;
    state.Cancel = &cancel;
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    // The input has no end: only the flag can end the search (how soon is
    // measured by bench/, not here).
    errno = 0;
    const LoadStatus status = SearchTermFile(pipe.In(), state, [](int64_t, auto, auto) {});
    const int error = errno;
    raiser.join();
    EXPECT_EQ(status, LoadStatus::ReadError);
    EXPECT_EQ(error, ECANCELED);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CancelEndless,
    ::testing::Values(EndlessCase{"EntriesRegular", "ab cd\nxa ya\n", 0},
                      EndlessCase{"EntriesPrefix", "ab cd\nxa ya\n", 1},
                      EndlessCase{"OneEntry", std::string(4096, 'a'), 0},
                      EndlessCase{"OneSecondField", "x " + std::string(4095, 'b'), 1}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// A flag raised by the receiver itself: no hit of the pass's next read
// follows, and the hits before stand.
TEST(Cancel, RaisedAtAHitStopsBeforeTheNextRead)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("glossik-cancel-" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 200000; ++i)
            out << "term" << i << " word\n";
    }
    for (const int32_t prefix : {0, 1}) {
        TermTable table;
        ASSERT_EQ(table.LoadTermFile(path.string()), LoadStatus::Loaded);
        std::atomic<bool> cancel{false};
        SearchState state;
        state.SearchText = "term";
        state.PrefixMode = prefix;
        state.Cancel = &cancel;
        int64_t seen = 0;
        const LoadStatus status = SearchTerms(table, state, [&](int64_t, auto, auto) {
            ++seen;
            cancel = true;
        });
        EXPECT_EQ(status, LoadStatus::ReadError) << prefix;
        EXPECT_EQ(errno, ECANCELED) << prefix;
        // One buffer's hits at most: far from all 200000.
        EXPECT_GE(seen, 1) << prefix;
        EXPECT_LT(seen, 20000) << prefix;
        EXPECT_EQ(state.HitCount, seen) << prefix;
        // Without the flag the same table finds them all.
        cancel = false;
        state.Cancel = nullptr;
        state.SearchText = "term";
        ASSERT_EQ(table.LoadTermFile(path.string()), LoadStatus::Loaded);
        EXPECT_EQ(SearchTerms(table, state, [](int64_t, auto, auto) {}), LoadStatus::Loaded);
        EXPECT_EQ(state.HitCount, 200000);
    }
    std::filesystem::remove(path);
}

// Entries of another form are scanned whole: once the flag is up, no
// further hit gets through, in either mode, and the search says it was cut.
TEST(Cancel, EntryTableLetsNoHitThroughAfterTheFlag)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "term" + std::to_string(i) + "\tword\tnote\n";
    EntryTable table;
    ParseGlossaryBytes(text, GlossaryFormat::Tab, table);
    ASSERT_EQ(table.Size(), 200000U);
    for (const int32_t prefix : {0, 1}) {
        std::atomic<bool> cancel{false};
        SearchState state;
        state.SearchText = "term";
        state.PrefixMode = prefix;
        state.Cancel = &cancel;
        int64_t seen = 0;
        errno = 0;
        const LoadStatus status = SearchEntries(table, state, [&](int64_t, auto, auto) {
            ++seen;
            cancel = true;
        });
        EXPECT_EQ(status, LoadStatus::ReadError) << prefix;
        EXPECT_EQ(errno, ECANCELED) << prefix;
        EXPECT_EQ(seen, 1) << prefix;
        EXPECT_EQ(state.HitCount, 1) << prefix;
        // Raised before the search: nothing at all.
        seen = 0;
        state.SearchText = "term";
        EXPECT_EQ(SearchEntries(table, state, [&](int64_t, auto, auto) { ++seen; }),
                  LoadStatus::ReadError);
        EXPECT_EQ(seen, 0) << prefix;
        // Without it, every entry.
        cancel = false;
        state.SearchText = "term";
        EXPECT_EQ(SearchEntries(table, state, [](int64_t, auto, auto) {}), LoadStatus::Loaded);
        EXPECT_EQ(state.HitCount, 200000) << prefix;
    }
}

// A tab-separated glossary that never ends (a kernel file that reports as
// regular, read at gigabytes a second): the flag ends its read.
TEST(Cancel, TabFileThatNeverEndsStopsAtTheFlag)
{
    std::atomic<bool> cancel{false};
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
    });
    EntryTable table;
    errno = 0;
    const LoadStatus status = LoadGlossaryFile("/proc/self/pagemap", GlossaryFormat::Tab, table,
                                               FileEncoding::Detect, true, &cancel);
    const int error = errno;
    raiser.join();
    EXPECT_EQ(status, LoadStatus::ReadError);
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(table.Size(), 0U);
}

} // namespace
} // namespace glossik::test
