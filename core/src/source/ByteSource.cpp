#include "source/ByteSource.h"

#include "encoding/TextConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Holes.h"

namespace glossik::detail {

ByteSource::ByteSource(int fd) : fd_(fd)
{
    platform::FileStatus st;
    regular_ = platform::StatusOf(fd, st) && st.type == platform::FileType::Regular;
    holes_ = regular_;
    if (regular_) {
        size_ = st.size;
        // Standard input may stand anywhere in its file.
        const std::int64_t at = platform::CurrentOffset(fd);
        pos_ = at > 0 ? at : 0;
    }
}

ByteSource::~ByteSource() = default;

void ByteSource::ConvertText(std::unique_ptr<TextConverter> converter)
{
    convert_ = std::move(converter);
    converted_.clear();
    convertedAt_ = 0;
    regular_ = false;
    holes_ = false;
    size_ = -1;
}

std::int64_t ByteSource::ReadConverted(char* dst, std::size_t max)
{
    constexpr std::size_t kRaw = std::size_t{1} << 16;
    while (convertedAt_ == converted_.size() && !rawEnded_) {
        converted_.clear();
        convertedAt_ = 0;
        char raw[kRaw];
        const std::int64_t got = platform::ReadSome(fd_, raw, sizeof raw);
        if (got < 0)
            return -1;
        if (got == 0) {
            rawEnded_ = true;
            convert_->Finish(converted_);
        } else {
            convert_->Feed(raw, static_cast<std::size_t>(got), converted_);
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
    if (holding_) {
        pos_ = std::clamp<std::int64_t>(offset, 0, size_);
        return true;
    }
    if (platform::SeekTo(fd_, offset) < 0)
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
    if (holding_ || heldAt_ < held_.Size()) {
        const std::size_t n =
            held_.Read(holding_ ? static_cast<std::size_t>(pos_) : heldAt_, dst, max);
        if (!holding_)
            heldAt_ += n;
        pos_ += static_cast<std::int64_t>(n);
        return static_cast<std::int64_t>(n);
    }
    if (convert_)
        return ReadConverted(dst, max);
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
    const std::int64_t got = platform::ReadWaiting(fd_, dst, max);
    if (got >= 0)
        pos_ += got;
    return got;
}

void ByteSource::PutBack(HeldBytes prefix)
{
    held_ = std::move(prefix);
    heldAt_ = 0;
    regular_ = false;
    holes_ = false;
    size_ = -1;
    pos_ = 0;
}

void ByteSource::HoldBytes(HeldBytes bytes)
{
    held_ = std::move(bytes);
    holding_ = true;
    regular_ = true;
    holes_ = false;
    size_ = static_cast<std::int64_t>(held_.Size());
    pos_ = 0;
}

// Where the data after pos_ starts: pos_ itself when pos_ is not in a
// hole, the end of the file when only a hole follows.
std::int64_t ByteSource::FindData()
{
    const std::int64_t data = platform::SeekData(fd_, pos_);
    if (data >= 0)
        return data;
    platform::FileStatus st;
    if (errno == ENXIO && platform::StatusOf(fd_, st))
        return std::max<std::int64_t>(pos_, st.size);
    holes_ = false; // a file system without holes, or /proc: read it as it comes
    platform::SeekTo(fd_, pos_);
    return pos_;
}

std::int64_t ByteSource::FindHole()
{
    const std::int64_t hole = platform::SeekHole(fd_, pos_);
    // Finding the hole moves the file position, so it goes back.
    if (hole <= pos_ || platform::SeekTo(fd_, pos_) < 0) {
        // At or past the end (pos_ is the end already), or no answer; a
        // hole right at pos_ here would mean the file changed under us.
        holes_ = false;
        platform::SeekTo(fd_, pos_);
        return INT64_MAX;
    }
    return hole;
}

} // namespace glossik::detail
