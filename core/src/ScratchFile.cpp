/*
 * Wraps a temporary file that has no name in its directory, so its space is given back once it is
 * closed. Writes go through the stdio buffer while ReadAt asks the descriptor directly, so written
 * bytes must be flushed before ReadAt can count on them. The first failed write, flush or rewind
 * is kept in error_, and those calls go on failing with it until the file is closed or truncated.
 */
#include "ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace glossik::detail {

ScratchFile::~ScratchFile()
{
    Close();
}

void ScratchFile::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    error_ = 0;
}

bool ScratchFile::Open()
{
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = std::string(dir) + "/glossik-search.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        return false;
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        // close may change errno, and the caller should see why fdopen failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    error_ = 0;
    return true;
}

int ScratchFile::Descriptor() const
{
    return ::fileno(file_);
}

bool ScratchFile::Failed()
{
    // The callers clear errno before their stdio call, so a zero here means that no cause was
    // given, and EIO stands in.
    if (error_ == 0)
        error_ = errno ? errno : EIO;
    errno = error_;
    return false;
}

bool ScratchFile::Write(const void* data, std::size_t size)
{
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    errno = 0;
    if (size == 0 || std::fwrite(data, 1, size, file_) == size)
        return true;
    return Failed();
}

bool ScratchFile::Flush()
{
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    errno = 0;
    return std::fflush(file_) == 0 || Failed();
}

// pread leaves the file position alone, so reading here does not move where the stream writes
// next.
bool ScratchFile::ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const
{
    out.resize(size);
    std::size_t at = 0;
    while (at < size) {
        const ssize_t got =
            ::pread(::fileno(file_), out.data() + at, size - at, static_cast<off_t>(offset + at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // shorter than what was written: someone cut it
            return false;
        }
        at += static_cast<std::size_t>(got);
    }
    return true;
}

bool ScratchFile::Truncate()
{
    // Rewinding first also writes out what is still buffered; done after the cut, that would put
    // old bytes back into the emptied file.
    std::rewind(file_);
    error_ = 0;
    return ::ftruncate(::fileno(file_), 0) == 0;
}

bool ScratchFile::Rewind()
{
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    errno = 0;
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        return Failed();
    return true;
}

} // namespace glossik::detail
