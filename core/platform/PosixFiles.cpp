/*
 * Opens, reads, seeks and describes files through plain POSIX calls. Descriptors pass as ints that
 * the caller gives back through CloseFile, and a failed open, read or seek comes back as -1 with
 * the system's errno. The reads start again when a signal interrupts them, so EINTR does not reach
 * their callers.
 */
#include "Files.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::platform {
namespace {

void Fill(const struct stat& st, FileStatus& status)
{
    status.type = S_ISREG(st.st_mode)   ? FileType::Regular
                  : S_ISDIR(st.st_mode) ? FileType::Directory
                                        : FileType::Other;
    status.size = static_cast<std::int64_t>(st.st_size);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    // Seconds and fraction joined into one count of nanoseconds: 2 s and 5 ns give 2000000005.
    status.modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace

int OpenForReading(const std::string& name, bool withoutWaiting)
{
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | (withoutWaiting ? O_NONBLOCK : 0));
}

void EndWaiting(int fd)
{
    // The other status flags are read first and written back, so only O_NONBLOCK changes.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void CloseFile(int fd)
{
    ::close(fd);
}

bool StatusOf(int fd, FileStatus& status)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    Fill(st, status);
    return true;
}

bool StatusOfName(const std::string& name, FileStatus& status)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return false;
    Fill(st, status);
    return true;
}

std::int64_t NowSeconds()
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    return now.tv_sec;
}

std::int64_t ReadSome(int fd, void* dst, std::size_t max)
{
    ssize_t got;
    while ((got = ::read(fd, dst, max)) < 0 && errno == EINTR) {
    }
    return got;
}

std::int64_t ReadWaiting(int fd, void* dst, std::size_t max)
{
    for (;;) {
        const ssize_t got = ::read(fd, dst, max);
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Another program set the pipe non-blocking: wait as a
            // blocking read would.
            pollfd ready{fd, POLLIN, 0};
            // Waits without a time limit, then the loop reads again. A writer that hangs up also
            // ends the wait, and read then gives 0.
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

std::int64_t ReadAt(int fd, void* dst, std::size_t max, std::int64_t offset)
{
    ssize_t got;
    // pread leaves the descriptor's own position alone, so a sequential read of the same file goes
    // on undisturbed.
    while ((got = ::pread(fd, dst, max, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
    }
    return got;
}

int Duplicate(int fd)
{
    // The copy shares its file position with fd and is closed on exec.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

long DescriptorLimit()
{
    constexpr long kNone = 1L << 20;
    rlimit limit{};
    // An unlimited, unknown or larger limit comes out as 1048576; a limit of 1024 stays 1024.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(kNone))
        return kNone;
    return static_cast<long>(limit.rlim_cur);
}

std::int64_t SeekTo(int fd, std::int64_t offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t CurrentOffset(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR);
}

int DescriptorOf(std::FILE* file)
{
    return ::fileno(file);
}

} // namespace glossik::platform
