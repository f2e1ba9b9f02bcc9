#include "ByteSource.h"

#include "Utf16ToUtf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::detail {

ByteSource::ByteSource(int fd) : fd_(fd)
{
    struct stat st {};
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    holes_ = regular_;
    if (regular_) {
        size_ = st.st_size;
        // Standard input may stand anywhere in its file.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        pos_ = at > 0 ? at : 0;
    }
}

ByteSource::~ByteSource() = default;

void ByteSource::ConvertUtf16(bool bigEndian, std::string head)
{
    auto converter = std::make_unique<Utf16ToUtf8>(bigEndian);
    std::string converted;
    converter->Feed(head.data(), head.size(), converted);
    ConvertUtf16(std::move(converter), std::move(converted));
}

void ByteSource::ConvertUtf16(std::unique_ptr<Utf16ToUtf8> converter, std::string converted)
{
    utf16_ = std::move(converter);
    converted_ = std::move(converted);
    convertedAt_ = 0;
    regular_ = false;
    holes_ = false;
    size_ = -1;
    pos_ = 0;
}

std::int64_t ByteSource::ReadConverted(char* dst, std::size_t max)
{
    constexpr std::size_t kRaw = std::size_t{1} << 16;
    while (convertedAt_ == converted_.size() && !rawEnded_) {
        converted_.clear();
        convertedAt_ = 0;
        char raw[kRaw];
        std::int64_t got;
        while ((got = ::read(fd_, raw, sizeof raw)) < 0 && errno == EINTR) {
        }
        if (got < 0)
            return -1;
        if (got == 0) {
            rawEnded_ = true;
            utf16_->Finish(converted_);
        } else {
            utf16_->Feed(raw, static_cast<std::size_t>(got), converted_);
        }
    }
    const std::size_t n = std::min(max, converted_.size() - convertedAt_);
    std::memcpy(dst, converted_.data() + convertedAt_, n);
    convertedAt_ += n;
    pos_ += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
}

bool ByteSource::Seek(std::int64_t offset)
{
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return false;
    pos_ = offset;
    nextHole_ = -1;
    return true;
}

std::int64_t ByteSource::Read(char* dst, std::size_t max)
{
    substituted_ = false;
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
        errno = ECANCELED;
        return -1;
    }
    if (utf16_)
        return ReadConverted(dst, max);
    if (prefixFd_ >= 0) {
        const ssize_t got = ::read(prefixFd_, dst, max);
        if (got < 0 && errno != EINTR)
            return -1;
        if (got > 0) {
            pos_ += got;
            return got;
        }
        if (got == 0)
            prefixFd_ = -1;
        return Read(dst, max);
    }
    if (prefixAt_ < prefix_.size()) {
        const std::size_t n = std::min(max, prefix_.size() - prefixAt_);
        std::memcpy(dst, prefix_.data() + prefixAt_, n);
        prefixAt_ += n;
        pos_ += static_cast<std::int64_t>(n);
        return static_cast<std::int64_t>(n);
    }
    if (fd_ < 0)
        return 0; // only the bytes put back
    if (holes_ && pos_ >= nextHole_) {
        const std::int64_t data = FindData();
        if (data > pos_) {
            if (!Seek(data))
                return -1;
            *dst = '\0';
            substituted_ = true;
            return 1;
        }
        nextHole_ = holes_ ? FindHole() : INT64_MAX;
    }
    if (holes_ && nextHole_ > pos_)
        max = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(max), nextHole_ - pos_));
    for (;;) {
        const ssize_t got = ::read(fd_, dst, max);
        if (got >= 0) {
            pos_ += got;
            return got;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Another program set the pipe non-blocking: wait as a
            // blocking read would.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

void ByteSource::PutBack(std::string prefix, int fd)
{
    prefix_ = std::move(prefix);
    prefixAt_ = 0;
    prefixFd_ = fd;
    pos_ = 0;
}

// Where the data after pos_ starts: pos_ itself when pos_ is not in a
// hole, the end of the file when only a hole follows.
std::int64_t ByteSource::FindData()
{
    const off_t data = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_DATA);
    if (data >= 0)
        return data;
    struct stat st {};
    if (errno == ENXIO && ::fstat(fd_, &st) == 0)
        return std::max<std::int64_t>(pos_, st.st_size);
    holes_ = false; // a file system without holes, or /proc: read it as it comes
    ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
    return pos_;
}

std::int64_t ByteSource::FindHole()
{
    const off_t hole = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_HOLE);
    // SEEK_HOLE moves the file position, so it goes back.
    if (hole <= pos_ || ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) < 0) {
        // At or past the end (pos_ is the end already), or no answer; a
        // hole right at pos_ here would mean the file changed under us.
        holes_ = false;
        ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
        return INT64_MAX;
    }
    return hole;
}

} // namespace glossik::detail
