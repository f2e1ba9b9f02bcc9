/*
 * Opens files for reading with their kind checked on the open descriptor, reads the bytes where a
 * mark would be, and sums up an open file as device, inode, size, time stamps and a hash of its
 * first 16 KiB. A failed open comes back as an empty handle with the reason in errno; IdentityOf
 * returns a default FileIdentity instead.
 */
#include "source/TermFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <functional>
#include <string_view>

namespace glossik::detail {

void FileHandle::reset()
{
    if (fd_ < 0)
        return;
    // Closing may change errno, which callers read after a failed open, so the value from before
    // is put back.
    const int saved = errno;
    platform::CloseFile(fd_);
    errno = saved;
    fd_ = -1;
}

FileHandle OpenTermFile(const std::string& name, FileKind kind)
{
    if (name.empty()) {
        errno = ENOENT;
        return {};
    }
    const bool regularOnly = kind == FileKind::RegularOnly;
    // A FIFO opened without O_NONBLOCK waits for a writer: right for the
    // companion, which reads it as other command-line tools do.
    FileHandle file(platform::OpenForReading(name, regularOnly));
    if (!file)
        return {};
    platform::FileStatus st;
    if (!platform::StatusOf(file.get(), st))
        return {};
    if (st.type == platform::FileType::Directory) {
        errno = EISDIR;
        return {};
    }
    if (regularOnly) {
        if (st.type != platform::FileType::Regular) {
            errno = EINVAL;
            return {};
        }
        platform::EndWaiting(file.get());
    }
    return file;
}

void ReadMark(int fd, std::int64_t offset, std::string& head)
{
    char mark[kHeadBytes];
    const std::int64_t got = platform::ReadAt(fd, mark, sizeof mark, offset);
    head.assign(mark, got > 0 ? static_cast<std::size_t>(got) : 0);
}

FileIdentity IdentityOf(int fd)
{
    platform::FileStatus st;
    const std::int64_t now = platform::NowSeconds();
    constexpr std::int64_t kSecond = 1000000000;
    // Stamps are in nanoseconds, cut to seconds here: a file changed at second 100 has no identity
    // until second 103, since 100 + 2 >= 102 still holds.
    if (!platform::StatusOf(fd, st) || now < 0 || st.changed / kSecond + 2 >= now ||
        st.modified / kSecond + 2 >= now)
        return {};
    char head[1 << 14];
    const std::int64_t got = platform::ReadAt(fd, head, sizeof head, 0);
    if (got < 0)
        return {};
    return {st.device,
            st.inode,
            st.size,
            st.modified,
            st.changed,
            std::hash<std::string_view>{}(std::string_view(head, static_cast<std::size_t>(got)))};
}

} // namespace glossik::detail
