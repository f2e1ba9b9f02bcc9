// Whether DISPLAY names an X server that answers, checked against a socket
// the test listens on in the X server's place.

#include "app/XServerProbe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace glossik::ui::test {
namespace {

// Listens where an X server of display number would, on the abstract
// socket, which leaves no file behind.
int ListenAsDisplay(int number)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 4) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

TEST(XServerProbeTest, ALocalDisplayAnswersOnlyWhileItsServerListens)
{
    const int number = 50000 + int(::getpid() % 10000);
    const QByteArray n = QByteArray::number(number);
    const int server = ListenAsDisplay(number);
    if (server < 0)
        GTEST_SKIP() << "display " << number << " is taken here";
    for (const QByteArray& display : {":" + n, ":" + n + ".0", "unix:" + n})
        EXPECT_TRUE(XServerAnswers(display)) << display.constData();
    ::close(server);
    for (const QByteArray& display : {":" + n, ":" + n + ".0", "unix:" + n})
        EXPECT_FALSE(XServerAnswers(display)) << display.constData();
}

TEST(XServerProbeTest, OtherFormsOfDisplay)
{
    // Another host's server is not asked: that would wait on the network.
    EXPECT_TRUE(XServerAnswers("remote.example:0"));
    EXPECT_TRUE(XServerAnswers("localhost:10.0"));
    for (const char* display : {"", "garbage", ":", ":x", "unix:"})
        EXPECT_FALSE(XServerAnswers(display)) << display;
}

} // namespace
} // namespace glossik::ui::test
