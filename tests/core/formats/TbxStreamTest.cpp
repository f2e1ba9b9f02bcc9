// TBX from what is not a plain file: a FIFO put where a file was named is
// refused at once, and a pipe is read as it comes, once, its copy serving
// the fallback's shorter texts; a search given up inside a gigabyte of it
// stops within a few pieces.

#include "formats/TbxReader.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace glossik {
namespace {

using detail::TbxLimits;

const std::string kGlossary =
    "<martif xml:lang=\"en\"><text><body>"
    "<termEntry><descrip type=\"definition\">stored data</descrip>"
    "<langSet xml:lang=\"en\"><tig><term>file</term></tig></langSet>"
    "<langSet xml:lang=\"ja\"><tig><term>\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab</term>"
    "</tig></langSet></termEntry>"
    "<termEntry><langSet xml:lang=\"en\"><tig><term>folder</term></tig></langSet>"
    "<langSet xml:lang=\"ja\"><tig><term>f</term></tig></langSet></termEntry>";
const std::string kTail = "</body></text></martif>";

// Something else (a FIFO no one writes to) where a TBX file was named: the
// read is refused without waiting for a writer. Bounded in time: should it
// wait, the test opens the FIFO's other end after a while to free it, and
// fails.
TEST(TbxStream, AFifoInPlaceOfTheFileIsRefusedAtOnce)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-tbx-fifo-" + std::to_string(::getpid()) + ".tbx");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] {
        EntryTable table;
        std::string error;
        errno = 0;
        const LoadStatus status = ReadTbxFile(path.string(), {}, table, error);
        return std::pair{status, errno};
    });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited on the FIFO";
        const int unblock = ::open(path.c_str(), O_WRONLY);
        ::close(unblock);
    }
    const auto [status, error] = read.get();
    EXPECT_EQ(status, LoadStatus::CannotOpen);
    EXPECT_EQ(error, EINVAL);
    std::filesystem::remove(path);
}

// A pipe whose writer counts what it gave: the read end is handed to the
// search as standard input would be.
class Piped {
public:
    Piped()
    {
        ::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        in_ = ::fdopen(fds[0], "rb");
        out_ = fds[1];
    }
    ~Piped()
    {
        if (in_)
            std::fclose(in_);
        if (writer_.joinable())
            writer_.join();
    }
    std::FILE* In() const { return in_; }
    // Writes bytes, then (when endless) 'a' without end, until the read end
    // is closed; at (bytes written) calls at once.
    void Write(std::string bytes, bool endless, std::uint64_t at = 0,
               std::function<void()> reached = {})
    {
        writer_ = std::thread([=, this]() mutable {
            std::string block(TbxLimits::kPiece, 'a');
            std::string_view next = bytes;
            for (;;) {
                if (next.empty() && !endless)
                    break;
                if (next.empty())
                    next = block;
                const ssize_t n = ::write(out_, next.data(), next.size());
                if (n <= 0)
                    break;
                next.remove_prefix(static_cast<std::size_t>(n));
                written += static_cast<std::uint64_t>(n);
                if (reached && written >= at)
                    std::exchange(reached, {})();
            }
            ::close(out_);
        });
    }
    // The reader is done: closing its end ends an endless writer.
    void Finish()
    {
        std::fclose(in_);
        in_ = nullptr;
        writer_.join();
    }
    std::atomic<std::uint64_t> written{0};

private:
    std::FILE* in_ = nullptr;
    int out_ = -1;
    std::thread writer_;
};

struct Hit {
    std::string first, second, comment;
    bool operator==(const Hit&) const = default;
};

// Read once, in every mode: a regular search whose first text finds
// nothing reads the pipe's copy for its shorter texts; prefix search needs
// no copy.
TEST(TbxStream, APipeIsReadOnceAndItsCopyServesTheFallback)
{
    struct Case {
        const char* text;
        int32_t prefix;
        std::vector<Hit> hits;
    };
    for (const Case& c :
         {Case{"file",
               0,
               {{"file", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab", "stored data"}}},
          Case{"folderXYZ", 0, {{"folder", "f", ""}}}, Case{"fol", 1, {{"folder", "f", ""}}}}) {
        Piped pipe;
        pipe.Write(kGlossary + kTail, false);
        SearchState state;
        state.SearchText = c.text;
        state.PrefixMode = c.prefix;
        std::vector<Hit> hits;
        std::string reason;
        const LoadStatus status = SearchTbxFile(
            pipe.In(), {}, state,
            [&](int64_t, std::string_view a, std::string_view b, std::string_view note) {
                hits.push_back({std::string(a), std::string(b), std::string(note)});
            },
            {}, reason);
        EXPECT_EQ(status, LoadStatus::Loaded) << c.text << ": " << reason;
        EXPECT_EQ(hits, c.hits) << c.text;
        pipe.Finish();
    }
}

// A gigabyte of text in one token from a pipe: a search given up once a
// few megabytes were written stops within a few pieces more of them, by
// the bytes the pipe took, whatever the machine's speed.
TEST(TbxStream, ASearchGivenUpInsideAHugeTokenStopsAtOnce)
{
    constexpr std::uint64_t kRaisedAt = std::uint64_t{4} << 20;
    for (const int32_t prefix : {0, 1}) {
        std::atomic<bool> cancel{false};
        Piped pipe;
        pipe.Write(kGlossary + "<p>", true, kRaisedAt, [&] { cancel = true; });
        SearchState state;
        state.SearchText = "zzz";
        state.PrefixMode = prefix;
        state.Cancel = &cancel;
        std::string reason;
        errno = 0;
        const LoadStatus status = SearchTbxFile(
            pipe.In(), {}, state, [](int64_t, auto, auto, auto) {}, {}, reason);
        EXPECT_EQ(status, LoadStatus::ReadError) << prefix;
        EXPECT_EQ(errno, ECANCELED) << prefix;
        pipe.Finish();
        // What the reader took after the flag, and the pipe's own buffer.
        EXPECT_LE(pipe.written.load(), kRaisedAt + 2 * TbxLimits::kPiece + (std::uint64_t{1} << 20))
            << prefix;
    }
}

} // namespace
} // namespace glossik
