/*
 * Finds out whether a DISPLAY value leads to a listening X server, by connecting to the local Unix
 * socket its number names and closing it at once.
 */
#include "app/XServerProbe.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace glossik::ui {
namespace {

bool Connects(const QByteArray& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    // A file path also needs room for its ending zero byte, which the zeroed address supplies.
    if (path.size() + offset >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), std::size_t(path.size()));
    // An abstract name is counted exactly, since further zero bytes would belong to it: 1 + 17 for
    // "/tmp/.X11-unix/X0", against 17 + 1 for the file.
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool XServerAnswers(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.first(colon);
    if (!host.isEmpty() && host != "unix")
        return true;
    // The screen is no part of the socket's name: ":1.0" leaves "1".
    QByteArray number = display.sliced(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool isNumber = false;
    number.toUInt(&isNumber);
    if (!isNumber)
        return false;
    // Servers listen on the abstract socket, the file one, or both.
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    return Connects(path, true) || Connects(path, false);
}

} // namespace glossik::ui
