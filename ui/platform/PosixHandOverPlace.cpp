#include "handover/HandOverPlace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace glossik::ui {
namespace {

// Makes folder with mode 0700 if it is missing; what is wrong with it as a
// private folder of uid, or nothing.
QString MakePrivateFolder(const QString& folder, UserId uid)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    QString why;
    if (!IsPrivateFolder(folder, uid, &why))
        return QStringLiteral("%1 is not a private folder: %2").arg(folder, why);
    return {};
}

// $XDG_CACHE_HOME, else ~/.cache; empty when neither is an absolute path.
QString CacheFolder(const Environment& environment)
{
    const QString cache = QString::fromLocal8Bit(environment("XDG_CACHE_HOME"));
    if (QDir::isAbsolutePath(cache))
        return cache;
    const QString home = QString::fromLocal8Bit(environment("HOME"));
    return QDir::isAbsolutePath(home) ? home + QStringLiteral("/.cache") : QString();
}

} // namespace

bool IsPrivateFolder(const QString& path, UserId uid, QString* why)
{
    struct stat st {};
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("not a folder"));
    if (st.st_uid != uid)
        return fail(QStringLiteral("owned by user %1").arg(st.st_uid));
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("open to others (mode %1)").arg(st.st_mode & 0777, 0, 8));
    return true;
}

HandOverPlace FindHandOverPlace(const QString& displayKey, UserId uid,
                                const Environment& environment, const QString& tempRoot)
{
    HandOverPlace place;
    if (displayKey.isEmpty()) {
        place.problem = QStringLiteral("no display");
        return place;
    }
    QString folder = QString::fromLocal8Bit(environment("XDG_RUNTIME_DIR"));
    QString why;
    // A runtime folder that cannot take the lock file (full, read-only) is
    // passed over for the fallback, by every process alike.
    const auto takesLock = [&](const QString& where) {
        const QString lock = where + QStringLiteral("/glossik-%1-%2.lock").arg(uid).arg(displayKey);
        const int fd = ::open(QFile::encodeName(lock).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0 || errno == ELOOP || errno == EISDIR || errno == ENAMETOOLONG;
    };
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !IsPrivateFolder(folder, uid, &why) ||
        !takesLock(folder)) {
        folder = tempRoot + QStringLiteral("/glossik-%1").arg(uid);
        QString problem = MakePrivateFolder(folder, uid);
        // Anyone may make that name in a shared temporary folder first; the
        // user's own cache folder is one nobody else can take.
        if (!problem.isEmpty()) {
            const QString cache = CacheFolder(environment);
            if (cache.isEmpty()) {
                place.problem = problem;
                return place;
            }
            QDir().mkpath(cache + QStringLiteral("/glossik"));
            folder = cache + QStringLiteral("/glossik/handover-%1").arg(uid);
            const QString second = MakePrivateFolder(folder, uid);
            if (!second.isEmpty()) {
                place.problem = problem + QStringLiteral("; ") + second;
                return place;
            }
        }
    }
    const QString base = folder + QStringLiteral("/glossik-%1-%2").arg(uid).arg(displayKey);
    if (static_cast<size_t>(QFile::encodeName(base).size()) >= sizeof(sockaddr_un::sun_path)) {
        place.problem = QStringLiteral("the path %1 is too long for a socket").arg(base);
        return place;
    }
    place.socketPath = base;
    place.lockPath = base + QStringLiteral(".lock");
    return place;
}

PlaceLock::PlaceLock(const QString& lockPath, int waitMs)
{
    if (lockPath.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // Short waits in turn instead of one blocking call, so that a holder
    // that never lets go costs a bounded time.
    constexpr int kStepMs = 2;
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK || waited >= waitMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    ::close(fd);
}

PlaceLock::~PlaceLock()
{
    Release();
}

void PlaceLock::Release()
{
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_)); // lets go of the lock; the file stays for the next one
        handle_ = -1;
    }
}

} // namespace glossik::ui
