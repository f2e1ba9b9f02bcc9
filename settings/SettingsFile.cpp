#include "SettingsFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik {

namespace {

constexpr int kMaxLinks = 40; // as the kernel allows

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.first(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

// The path at the end of path's symbolic links, which need not exist yet.
std::optional<QByteArray> FollowLinks(QByteArray path)
{
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode))
            return path;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
        if (n <= 0 || n >= target.size()) {
            if (n >= 0)
                errno = ENAMETOOLONG;
            return std::nullopt;
        }
        target.truncate(n);
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool IsTemporaryName(const QByteArray& entry, const QByteArray& name)
{
    if (entry.size() != name.size() + 7 || !entry.startsWith(name) || entry[name.size()] != '.')
        return false;
    for (qsizetype i = name.size() + 1; i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QByteArray TemporaryName(const QByteArray& target)
{
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return name;
}

// A new temporary file beside target, locked while it is being written so
// that the clean-up below leaves it alone.
std::optional<QByteArray> CreateTemporary(const QByteArray& target, Fd& out, int mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TemporaryName(target);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        out.reset(fd);
        if (::flock(fd, LOCK_EX) != 0) {
            ::unlink(name.constData());
            return std::nullopt;
        }
        // Another copy's clean-up may have taken the name away in the moment
        // before the lock: then try another one.
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            return name;
    }
    return std::nullopt;
}

// Temporary files of replacements that a kill or a crash cut short: ours by
// name and owner, a regular file, and not locked by a replacement under way.
void RemoveStaleTemporaries(const QByteArray& target)
{
    const QByteArray folder = FolderOf(target);
    const QByteArray name = NameOf(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (!IsTemporaryName(entryName, name))
            continue;
        const QByteArray path = folder + '/' + entryName;
        const Fd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev)
            ::unlink(path.constData());
    }
    ::closedir(dir);
}

} // namespace

SettingsFileContents ReadSettingsFile(const QString& path)
{
    using State = SettingsFileContents::State;
    const QByteArray native = Native(path);
    const auto failed = [&path](State state, int error = 0) {
        const FileFault::Kind kind = state == State::NotAFile   ? FileFault::Kind::NotAFile
                                     : state == State::TooLarge ? FileFault::Kind::TooLarge
                                                                : FileFault::Kind::System;
        return SettingsFileContents{state, {}, FileFault{kind, error, path}};
    };
    // Look before opening: opening a device or a FIFO may block or act.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFileContents{}
                                                   : failed(State::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return failed(State::NotAFile);
    if (st.st_size > kMaxSettingsFileSize)
        return failed(State::TooLarge);
    // Non-blocking in case a FIFO took the file's place since.
    const Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? SettingsFileContents{} : failed(State::Unreadable, errno);
    if (::fstat(fd.get(), &st) != 0)
        return failed(State::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return failed(State::NotAFile);
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(State::Unreadable, errno);
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // A file that grows while we read it is not a settings file either.
        if (bytes.size() > kMaxSettingsFileSize)
            return failed(State::TooLarge);
    }
    return {State::Regular, bytes, std::nullopt};
}

std::optional<FileFault> MakeFolders(const QString& folder, int mode)
{
    const QByteArray native = Native(folder);
    // Each folder on the way, from the top, so that the one that fails is
    // the one named.
    for (qsizetype end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? native : native.first(end);
        struct stat st {};
        if (!part.isEmpty() && ::stat(part.constData(), &st) != 0) {
            if (errno != ENOENT)
                return FileFault::FromErrno(QFile::decodeName(part), errno);
            if (::mkdir(part.constData(), mode_t(mode)) != 0 && errno != EEXIST)
                return FileFault::FromErrno(QFile::decodeName(part), errno);
        } else if (!part.isEmpty() && !S_ISDIR(st.st_mode)) {
            return FileFault::FromErrno(QFile::decodeName(part), ENOTDIR);
        }
        if (end < 0)
            return std::nullopt;
    }
}

bool ReplaceSettingsFile(const QString& path, const QByteArray& bytes, FileFault* why,
                         int newFileMode)
{
    const auto fail = [why](FileFault fault) {
        if (why)
            *why = std::move(fault);
        return false;
    };
    const auto failErrno = [&fail](const QByteArray& where, int error) {
        return fail(FileFault::FromErrno(QFile::decodeName(where), error));
    };
    const std::optional<QByteArray> target = FollowLinks(Native(path));
    if (!target)
        return failErrno(Native(path), errno);
    struct stat st {};
    const bool exists = ::stat(target->constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failErrno(*target, errno);
    // Only a regular file is replaced; a read-only one is left alone, as
    // an editor would.
    if (exists && !S_ISREG(st.st_mode))
        return fail({FileFault::Kind::NotAFile, 0, QFile::decodeName(*target)});
    if (exists && st.st_size > kMaxSettingsFileSize)
        return fail({FileFault::Kind::TooLarge, 0, QFile::decodeName(*target)});
    if (exists && ::access(target->constData(), W_OK) != 0)
        return failErrno(*target, errno);

    Fd fd;
    const std::optional<QByteArray> temporary =
        CreateTemporary(*target, fd, exists ? 0666 : newFileMode);
    if (!temporary)
        return failErrno(FolderOf(*target), errno);
    int error = 0;
    const auto step = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno ? errno : EIO;
        return ok;
    };
    errno = 0;
    bool ok = step(WriteAll(fd.get(), bytes));
    if (ok && exists) {
        // Keep the file's owner where we may (root writing a user's file)
        // and its mode.
        [[maybe_unused]] const int owned = ::fchown(fd.get(), st.st_uid, st.st_gid);
        ok = step(::fchmod(fd.get(), st.st_mode & 07777) == 0);
    }
    ok = ok && step(::fsync(fd.get()) == 0);
    // The temporary stays locked until it has its final name.
    ok = ok && step(::rename(temporary->constData(), target->constData()) == 0);
    if (!ok) {
        ::unlink(temporary->constData());
        return failErrno(*target, error);
    }
    // The rename itself reaches the disk with the folder.
    const Fd folder(::open(FolderOf(*target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || (::fsync(folder.get()) != 0 && errno != EINVAL))
        return failErrno(FolderOf(*target), errno);
    RemoveStaleTemporaries(*target);
    return true;
}

std::optional<FileFault> AppendToFile(const QString& path, const QByteArray& line)
{
    // Non-blocking, so that nothing in the file's place can hold the open;
    // read as well, for the last byte.
    const Fd fd(::open(Native(path).constData(),
                       O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return errno == ENXIO || errno == EISDIR ? FileFault{FileFault::Kind::NotAFile, 0, path}
                                                 : FileFault::FromErrno(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return FileFault::FromErrno(path, errno);
    if (!S_ISREG(st.st_mode))
        return FileFault{FileFault::Kind::NotAFile, 0, path};
    QByteArray bytes;
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
            return FileFault::FromErrno(path, errno ? errno : EIO);
        if (last != '\n')
            bytes += '\n';
    }
    bytes += line;
    errno = 0;
    if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        const int error = errno ? errno : EIO;
        // No half line stays behind; what was there before is untouched.
        [[maybe_unused]] const int back = ::ftruncate(fd.get(), st.st_size);
        return FileFault::FromErrno(path, error);
    }
    return std::nullopt;
}

} // namespace glossik
