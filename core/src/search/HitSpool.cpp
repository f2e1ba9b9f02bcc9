#include "search/HitSpool.h"

#include <cerrno>
#include <cstring>

namespace glossik::detail {
namespace {

// A hit as a record: the two lengths, then the two fields.
void AppendRecord(std::string& to, std::string_view left, std::string_view right)
{
    const std::uint64_t lengths[2] = {left.size(), right.size()};
    to.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
    to.append(left);
    to.append(right);
}

// Hands on the whole records of bytes; returns how many bytes they took.
template <class Deliver> std::size_t Records(std::string_view bytes, Deliver& deliver)
{
    std::size_t at = 0;
    std::uint64_t lengths[2];
    while (bytes.size() - at >= sizeof lengths) {
        std::memcpy(lengths, bytes.data() + at, sizeof lengths);
        if (bytes.size() - at - sizeof lengths < lengths[0] + lengths[1])
            break;
        at += sizeof lengths;
        deliver(bytes.substr(at, lengths[0]), bytes.substr(at + lengths[0], lengths[1]));
        at += lengths[0] + lengths[1];
    }
    return at;
}

} // namespace

void HitSpool::Add(std::string_view left, std::string_view right, bool countOnly)
{
    ++count_;
    if (countOnly || failed_)
        return;
    const std::size_t record = 2 * sizeof(std::uint64_t) + left.size() + right.size();
    if (fileBytes_ == 0 && batch_.empty() && memory_.size() + record <= kInMemory) {
        AppendRecord(memory_, left, right);
        return;
    }
    AppendRecord(batch_, left, right);
    if (!noFile_ && batch_.size() >= kBatch)
        WriteBatch();
    if (noFile_ && memory_.size() + batch_.size() > kInMemoryWithoutFile) {
        failed_ = true;
        std::string().swap(batch_);
    }
}

void HitSpool::WriteBatch()
{
    if ((file_.IsOpen() || file_.Open()) && file_.Write(batch_) && file_.Flush()) {
        fileBytes_ += batch_.size();
        batch_.clear();
        return;
    }
    // What went out before stands; this batch and the rest stay here.
    noFile_ = true;
    error_ = errno ? errno : EIO;
}

void HitSpool::Drop()
{
    file_.Close();
    noFile_ = false;
    fileBytes_ = 0;
    count_ = 0;
    std::string().swap(memory_);
    std::string().swap(batch_);
}

bool HitSpool::Replay(const std::function<void(std::string_view, std::string_view)>& deliver)
{
    if (failed_) {
        errno = error_ ? error_ : ENOMEM;
        return false;
    }
    std::int64_t delivered = 0;
    auto each = [&](std::string_view left, std::string_view right) {
        ++delivered;
        deliver(left, right);
    };
    Records(memory_, each);
    // The file's records, read back a stretch at a time.
    std::string stretch;
    for (std::uint64_t at = 0; at < fileBytes_;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, fileBytes_ - at));
        std::string piece;
        if (!file_.ReadAt(at, want, piece))
            return false;
        at += want;
        stretch += piece;
        stretch.erase(0, Records(stretch, each));
    }
    if (!stretch.empty()) {
        errno = EIO; // shorter than what was written: someone cut it
        return false;
    }
    Records(batch_, each);
    // Hits that were only counted come back with empty fields.
    for (; delivered < count_; ++delivered)
        deliver({}, {});
    return true;
}

} // namespace glossik::detail
