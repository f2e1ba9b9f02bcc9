#pragma once
// Feeds bytes to the streaming search through a pipe, which cannot be read
// twice or sought in: the way a shell hands a term file to the companion.

#include "glossik/TermSearch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

namespace glossik::test {

inline LoadStatus SearchPiped(const std::string& bytes, SearchState& state, HitReceiver receiver)
{
    // The search stops reading at a Ctrl-Z byte, and the writer then meets a
    // closed pipe: that must end its write, not the test.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return LoadStatus::CannotOpen;
    }
    std::thread writer([&bytes, out = fds[1]] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(out);
    });
    std::FILE* in = ::fdopen(fds[0], "rb");
    const LoadStatus status = SearchTermFile(in, state, receiver);
    std::fclose(in);
    writer.join();
    return status;
}

} // namespace glossik::test
