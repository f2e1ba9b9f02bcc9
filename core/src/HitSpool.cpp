/*
 * Keeps hits in the order they were added and hands them back to a callback in that order. Records
 * fill a memory buffer first and go to a scratch file once one does not fit. Both places use one
 * layout: two 64-bit lengths, then the bytes of left and right. A failed write is remembered, and
 * Replay then refuses before it delivers anything.
 */
#include "HitSpool.h"

#include <cerrno>
#include <cstring>

namespace glossik::detail {

void HitSpool::Add(std::string_view left, std::string_view right, bool countOnly)
{
    ++count_;
    if (countOnly || failed_)
        return;
    const std::uint64_t lengths[2] = {left.size(), right.size()};
    // Once the file is open nothing goes to memory again: a short hit after a long one might still
    // fit there, but would be replayed ahead of it.
    if (!file_.IsOpen() &&
        memory_.size() + sizeof lengths + left.size() + right.size() <= kInMemory) {
        memory_.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
        memory_.append(left);
        memory_.append(right);
        return;
    }
    if ((file_.IsOpen() || file_.Open()) && file_.Write(lengths, sizeof lengths) &&
        file_.Write(left) && file_.Write(right))
        return;
    failed_ = true;
    error_ = errno ? errno : EIO;
}

void HitSpool::Drop()
{
    file_.Close();
    count_ = 0;
    std::string().swap(memory_);
}

bool HitSpool::Replay(const std::function<void(std::string_view, std::string_view)>& deliver)
{
    if (failed_) {
        errno = error_;
        return false;
    }
    std::int64_t i = 0;
    for (std::size_t at = 0; at < memory_.size(); ++i) {
        std::uint64_t lengths[2];
        std::memcpy(lengths, memory_.data() + at, sizeof lengths);
        at += sizeof lengths;
        const std::string_view left(memory_.data() + at, lengths[0]);
        const std::string_view right(memory_.data() + at + lengths[0], lengths[1]);
        at += lengths[0] + lengths[1];
        deliver(left, right);
    }
    if (!file_.IsOpen()) {
        // Hits added with countOnly left no record, so the count beyond memory's records is made
        // up with empty fields.
        for (; i < count_; ++i)
            deliver({}, {});
        return true;
    }
    if (!file_.Rewind())
        return false;
    std::string left;
    std::string right;
    for (; i < count_; ++i) {
        std::uint64_t lengths[2];
        if (!file_.Read(lengths, sizeof lengths))
            return false;
        left.resize(lengths[0]);
        right.resize(lengths[1]);
        if (!file_.Read(left.data(), left.size()) || !file_.Read(right.data(), right.size()))
            return false;
        deliver(left, right);
    }
    return true;
}

} // namespace glossik::detail
