/*
 * Opens term files and reads what is needed to recognise one again, working on descriptors rather
 * than names once a file is open. Failures come back as an empty handle with errno set, or as an
 * empty identity. The two readers use pread, so the file offset stays where the caller left it.
 */
#include "TermFile.h"

#include <cerrno>
#include <ctime>
#include <functional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::detail {

void FileHandle::reset()
{
    if (fd_ < 0)
        return;
    // close may overwrite errno, so the reason for an earlier failure is put back after it.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
    fd_ = -1;
}

FileHandle OpenTermFile(const std::string& name, FileKind kind)
{
    if (name.empty()) {
        errno = ENOENT;
        return {};
    }
    // With O_NONBLOCK a FIFO opens at once and can be refused below instead of hanging here.
    const bool regularOnly = kind == FileKind::RegularOnly;
    // A FIFO opened without O_NONBLOCK waits for a writer: right for the
    // companion, which reads it as other command-line tools do.
    FileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0)));
    if (!file)
        return {};
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return {};
    }
    if (regularOnly) {
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return {};
        }
        // The flag was needed for the open alone; a failure to clear it is ignored.
        const int flags = ::fcntl(file.get(), F_GETFL);
        if (flags >= 0)
            ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return file;
}

void ReadMark(int fd, std::int64_t offset, std::string& head)
{
    char mark[3];
    ssize_t got;
    while ((got = ::pread(fd, mark, sizeof mark, static_cast<off_t>(offset))) < 0 &&
           errno == EINTR) {
    }
    // A read error and an empty file both leave head empty.
    head.assign(mark, got > 0 ? static_cast<std::size_t>(got) : 0);
}

FileIdentity IdentityOf(int fd)
{
    struct stat st {};
    timespec now{};
    // A change within the same time stamp would go unseen: with a stamp of 100, now must be at
    // least 103.
    if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        st.st_ctim.tv_sec + 2 >= now.tv_sec || st.st_mtim.tv_sec + 2 >= now.tv_sec)
        return {};
    char head[1 << 14];
    ssize_t got;
    while ((got = ::pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
            std::hash<std::string_view>{}(std::string_view(head, static_cast<std::size_t>(got)))};
}

} // namespace glossik::detail
