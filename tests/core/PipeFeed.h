#pragma once
// Feeds bytes to the streaming search through a pipe, which cannot be read
// twice or sought in: the way a shell hands a term file to the companion.

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace glossik::test {

inline LoadStatus SearchPiped(const std::string& bytes, SearchState& state, HitReceiver receiver,
                              SearchTextHook textFor = {})
{
    // The search stops reading at a Ctrl-Z byte, and the writer then meets a
    // closed pipe: that must end its write, not the test.
#if defined(_WIN32)
    // An anonymous pipe; a write to one whose reader left fails, no signal.
    int fds[2];
    if (::_pipe(fds, 1 << 16, _O_BINARY) != 0) {
#else
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) {
#endif
        ADD_FAILURE() << "pipe failed";
        return LoadStatus::CannotOpen;
    }
    std::thread writer([&bytes, out = fds[1]] {
        for (std::size_t done = 0; done < bytes.size();) {
#if defined(_WIN32)
            const int n = ::_write(
                out, bytes.data() + done,
                static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1 << 16)));
#else
            const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
#endif
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
#if defined(_WIN32)
        ::_close(out);
    });
    std::FILE* in = ::_fdopen(fds[0], "rb");
#else
        ::close(out);
    });
    std::FILE* in = ::fdopen(fds[0], "rb");
#endif
    const LoadStatus status =
        SearchTermFile(in, state, receiver, HitDetail::Fields, FileEncoding::Detect, textFor);
    std::fclose(in);
    writer.join();
    return status;
}

} // namespace glossik::test
