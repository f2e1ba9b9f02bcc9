#include "SettingsLock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace glossik {

namespace {

// A lock file that is not ours to lock (a FIFO, a link planted there) is
// never followed and never blocks the open.
int OpenLockFile(const QByteArray& path)
{
    constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.constData(), O_RDWR | kFlags, 0600);
    // A lock file that is there already but not writable can still be
    // locked; the write that follows says what is wrong with the folder.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int first = errno;
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            errno = first;
    }
    return fd;
}

bool SameFile(int fd, const QByteArray& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

} // namespace

SettingsLock::SettingsLock(const QString& settingsPath, std::chrono::milliseconds wait)
    : path_(QFile::encodeName(LockPath(settingsPath)))
{
    const QString shownPath = LockPath(settingsPath);
    // Making the lock file fails for what is wrong with the folder (full,
    // read-only, not ours), which is what the user can mend.
    const QString folder =
        settingsPath.left(std::max<qsizetype>(settingsPath.lastIndexOf(u'/'), 1));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = OpenLockFile(path_);
        if (fd < 0) {
            const int error = errno;
            // O_NOFOLLOW met a link, or a folder stands, where the lock file
            // belongs.
            fault_ = error == ELOOP || error == EISDIR
                         ? FileFault{FileFault::Kind::NotAFile, 0, shownPath}
                         : FileFault::FromErrno(folder, error);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fault_ = FileFault{FileFault::Kind::NotAFile, 0, shownPath};
            return;
        }
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                fault_ = FileFault::FromErrno(shownPath, errno);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                fault_ = FileFault{FileFault::Kind::Busy, 0, shownPath};
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        // The holder before us removes the file as it lets go: a lock on a
        // file no longer at the path guards nothing, so lock the new one.
        if (SameFile(fd, path_)) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

SettingsLock::~SettingsLock()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so that whoever waits on this file sees
    // it gone and takes the next one.
    ::unlink(path_.constData());
    ::close(static_cast<int>(fd_));
}

} // namespace glossik
