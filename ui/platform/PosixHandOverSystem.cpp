#include "platform/HandOverSystem.h"

#include <QFile>
#include <QLocalServer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The process that holds a flock on the file, from /proc/locks (the first
// holder listed, waiters passed over); 0 when none can be told (no /proc,
// a holder outside this process's view), -1 when none holds it any more.
long long FlockHolder(const struct stat& file)
{
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    long long holder = -1;
    char line[256];
    while (holder < 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {}, advice[16] = {}, mode[16] = {}, where[64] = {};
        long long pid = 0;
        if (std::strstr(line, "->") == nullptr &&
            std::sscanf(line, "%*d: %15s %15s %15s %lld %63s", kind, advice, mode, &pid, where) ==
                5 &&
            std::strcmp(kind, "FLOCK") == 0 && std::strcmp(where, wanted) == 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

// Whether the process runs the very program file this one runs.
bool RunsThisProgram(long long pid)
{
    struct stat self {
    }, other{};
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    return ::stat("/proc/self/exe", &self) == 0 && ::stat(exe.constData(), &other) == 0 &&
           self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

QString ProgramName(long long pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readLine(64).trimmed());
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
    // Who holds it, so that a launcher can tell this window from another
    // program that took the lock (flock(1) on the file, a copy of it).
    if (fd >= 0) {
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
            // A full folder: the executable still tells this window.
        }
    }
    return fd;
}

void ReleaseAliveMark(long long mark)
{
    if (mark >= 0)
        ::close(static_cast<int>(mark));
}

MarkHolder AliveMarkHolder(const QString& path)
{
    MarkHolder holder;
    const int fd = OpenAliveFile(path, O_RDONLY);
    if (fd < 0)
        return holder;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        ::close(fd);
        return holder;
    }
    holder.held = true;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    holder.pid = known ? FlockHolder(st) : 0;
    // Let go between the two looks.
    if (holder.pid < 0)
        return {};
    // Without /proc the lock alone tells, as it did.
    if (holder.pid == 0) {
        holder.window = true;
        return holder;
    }
    const long long written = got > 0 ? std::atoll(text) : 0;
    holder.window = written == holder.pid || RunsThisProgram(holder.pid);
    if (!holder.window)
        holder.program = ProgramName(holder.pid);
    return holder;
}

bool AliveMarkHeld(const QString& path)
{
    const MarkHolder holder = AliveMarkHolder(path);
    return holder.held && holder.window;
}

} // namespace glossik::ui
