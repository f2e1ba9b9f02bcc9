#pragma once
// An open file descriptor with one owner, closed when the owner goes, and
// what tells whether a file is the same, unchanged, as one seen before.

#include <cstdint>
#include <utility>

namespace glossik::detail {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { reset(); }
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the file, keeping errno as it was.
    void reset();

private:
    int fd_ = -1;
};

// What a file was when its text was judged: the same file unchanged has the
// same identity.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modified = 0, changed = 0;
    // The first 16 KiB, hashed: a change made through a shared mapping
    // leaves size and times as they were.
    std::uint64_t head = 0;
    bool Known() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

} // namespace glossik::detail
