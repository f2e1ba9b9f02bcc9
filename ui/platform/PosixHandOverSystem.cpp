#include "platform/HandOverSystem.h"

#include <QFile>
#include <QLocalServer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::ui {
namespace {

// The window holds this file locked for as long as it lives.
QByteArray AlivePath(const QString& socketPath)
{
    return QFile::encodeName(socketPath + QStringLiteral(".window"));
}

int OpenAliveFile(const QString& socketPath, int flags)
{
    const int fd = ::open(AlivePath(socketPath).constData(),
                          flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool MayBeOurWindow(const QString& path)
{
    // lstat, so that a symbolic link planted there is not followed.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::getuid();
}

bool PeerIsThisUser(long long descriptor, bool)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &size) == 0 &&
           credentials.uid == ::getuid();
}

QString PrepareToListen(QLocalServer&, const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("cannot take %1 over: a folder is there").arg(socketPath);
    if (::unlink(path.constData()) != 0)
        return QStringLiteral("cannot take %1 over: %2")
            .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

ListeningPlace PlaceListenedAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool StillListenedAt(const QString& path, const ListeningPlace& place)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_dev == place.device && st.st_ino == place.inode;
}

long long HoldAliveMark(const QString& path)
{
    const int fd = OpenAliveFile(path, O_RDWR | O_CREAT);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReleaseAliveMark(long long mark)
{
    if (mark >= 0)
        ::close(static_cast<int>(mark));
}

bool AliveMarkHeld(const QString& path)
{
    const int fd = OpenAliveFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace glossik::ui
