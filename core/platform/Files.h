#pragma once
// What the core asks of the operating system about a term file: opening it
// by its UTF-8 name, reading it from where it stands or at an offset,
// moving in it, and what it is. Descriptors are the C library's (POSIX
// descriptors, or the C runtime's on Windows, which wrap the system's
// handles); errors come back as -1 or false with errno set.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace glossik::platform {

enum class FileType { Regular, Directory, Other };

struct FileStatus {
    FileType type = FileType::Other;
    std::int64_t size = 0;
    // Which file it is: the same pair means the same file.
    std::uint64_t device = 0, inode = 0;
    // Nanoseconds since 1970: the last change of the text, and of the text
    // or the file's attributes.
    std::int64_t modified = 0, changed = 0;
};

// Opens name for reading. Without waiting: a FIFO (or anything else that
// would keep the caller waiting for a writer) is opened at once; EndWaiting
// then makes its reads wait as usual.
int OpenForReading(const std::string& name, bool withoutWaiting);
void EndWaiting(int fd);
void CloseFile(int fd);
// A second descriptor of the same open file, which stays open when the
// first is closed; -1 on failure. Both share where the file stands: read
// the second only at offsets (ReadAt).
int Duplicate(int fd);

// How many descriptors this process may hold open at once (its soft limit
// now); a large number when it has none.
long DescriptorLimit();

bool StatusOf(int fd, FileStatus& status);
bool StatusOfName(const std::string& name, FileStatus& status);
// The wall clock, in whole seconds since 1970.
std::int64_t NowSeconds();

// Up to max bytes from where the file stands; 0 at its end. An interrupted
// read is tried again; EAGAIN (a pipe another program set not to wait)
// comes back to the caller.
std::int64_t ReadSome(int fd, void* dst, std::size_t max);
// The same, waiting as a plain read would on input set not to wait.
std::int64_t ReadWaiting(int fd, void* dst, std::size_t max);
// Up to max bytes at offset, leaving where the file stands as it was.
std::int64_t ReadAt(int fd, void* dst, std::size_t max, std::int64_t offset);
// Moves to offset; the new offset or -1.
std::int64_t SeekTo(int fd, std::int64_t offset);
// Where the file stands; -1 when it cannot tell (a pipe).
std::int64_t CurrentOffset(int fd);

// The descriptor under a C stream.
int DescriptorOf(std::FILE* file);

} // namespace glossik::platform
