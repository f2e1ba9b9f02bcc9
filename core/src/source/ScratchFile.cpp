/*
 * Buffers writes to a temporary file through a stdio stream. The first failure sticks: Write,
 * Flush and Rewind then fail at once with the same errno until Close, Truncate or a successful
 * Open clears it. ReadAt bypasses the stream and reads the descriptor, so buffered bytes need a
 * Flush first.
 */
#include "source/ScratchFile.h"

#include "platform/Files.h"
#include "platform/Scratch.h"

#include <cerrno>
#include <string>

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
    file_ = platform::OpenScratchStream();
    if (!file_)
        return false;
    error_ = 0;
    return true;
}

int ScratchFile::Descriptor() const
{
    return platform::DescriptorOf(file_);
}

// Keeps the first error, or EIO when errno is still 0, and returns false so callers can pass that
// on.
bool ScratchFile::Failed()
{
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
    // Cleared so that Failed cannot record an errno left by an earlier call.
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

bool ScratchFile::ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const
{
    out.resize(size);
    std::size_t at = 0;
    while (at < size) {
        const std::int64_t got = platform::ReadAt(Descriptor(), out.data() + at, size - at,
                                                  static_cast<std::int64_t>(offset + at));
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
    // Rewinding first writes out what stdio still buffers; left until after the cut, those bytes
    // would land in the truncated file.
    std::rewind(file_);
    error_ = 0;
    return platform::TruncateFile(Descriptor());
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
