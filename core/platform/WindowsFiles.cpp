#include "Files.h"

#include "WindowsText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace glossik::platform {
namespace {

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool OnDisk(HANDLE h)
{
    return ::GetFileType(h) == FILE_TYPE_DISK;
}

bool Fill(HANDLE h, FileStatus& status)
{
    status = {};
    if (!OnDisk(h)) {
        // Pipes, consoles and devices: read once, from where they stand.
        if (::GetFileType(h) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
            SetErrnoFromSystem();
            return false;
        }
        return true;
    }
    // Which file: the volume and the file's id, asked of the handle without
    // needing the right to read its attributes (standard output, opened
    // for writing only, may lack it).
    FILE_ID_INFO id{};
    const bool identified = ::GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id);
    if (identified) {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        status.device = id.VolumeSerialNumber;
        status.inode = low ^ high;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        FILE_STANDARD_INFO standard{};
        if (!identified ||
            !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
            SetErrnoFromSystem();
            return false;
        }
        status.type = standard.Directory ? FileType::Directory : FileType::Regular;
        status.size = standard.EndOfFile.QuadPart;
        // Times unknown: the file counts as changed just now, so that it is
        // never taken for one seen unchanged.
        status.modified = status.changed = NowSeconds() * 1000000000;
        return true;
    }
    status.type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Directory
                                                                     : FileType::Regular;
    status.size =
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    if (!identified) {
        status.device = info.dwVolumeSerialNumber;
        status.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    status.modified =
        UnixNanoseconds(info.ftLastWriteTime.dwLowDateTime, info.ftLastWriteTime.dwHighDateTime);
    status.changed = status.modified;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        status.changed = UnixNanoseconds(basic.ChangeTime.LowPart,
                                         static_cast<std::uint32_t>(basic.ChangeTime.HighPart));
    return true;
}

// Windows has no read at an offset that leaves the handle's position alone:
// ReadAt moves it and puts it back. A plain read or a seek of the same file
// from another thread in between (the search reads on while the grid reads
// a shown row back) would go from the wrong place, so on a disk file the
// four never overlap. A pipe has no position, and a read of one may wait.
std::mutex& PositionLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

int OpenForReading(const std::string& name, bool)
{
    // Opening never waits here: a named pipe without a writer fails at
    // once. Others may read, write, rename or delete the file meanwhile, as
    // on POSIX; a folder opens too, so that it can be told apart.
    const std::wstring wide = Wide(name);
    if (wide.empty())
        return -1;
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

void EndWaiting(int) {}

void CloseFile(int fd)
{
    ::_close(fd);
}

bool StatusOf(int fd, FileStatus& status)
{
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return Fill(h, status);
}

bool StatusOfName(const std::string& name, FileStatus& status)
{
    const std::wstring wide = Wide(name);
    if (wide.empty())
        return false;
    const HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        return false;
    }
    const bool filled = Fill(h, status);
    ::CloseHandle(h);
    return filled;
}

std::int64_t NowSeconds()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return UnixNanoseconds(now.dwLowDateTime, now.dwHighDateTime) / 1000000000;
}

std::int64_t ReadSome(int fd, void* dst, std::size_t max)
{
    const HANDLE h = HandleOf(fd);
    std::unique_lock<std::mutex> positioned(PositionLock(), std::defer_lock);
    if (OnDisk(h))
        positioned.lock();
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30));
    if (::ReadFile(h, dst, wanted, &got, nullptr))
        return got;
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0; // the writer closed its end
    errno = ErrnoOf(error);
    return -1;
}

std::int64_t ReadWaiting(int fd, void* dst, std::size_t max)
{
    return ReadSome(fd, dst, max);
}

int Duplicate(int fd)
{
    return ::_dup(fd);
}

long DescriptorLimit()
{
    return ::_getmaxstdio();
}

std::int64_t ReadAt(int fd, void* dst, std::size_t max, std::int64_t offset)
{
    const HANDLE h = HandleOf(fd);
    if (!OnDisk(h)) {
        errno = ESPIPE;
        return -1;
    }
    // A read at an offset moves a handle opened for plain reads: where it
    // stood is put back, as a read at an offset leaves it on POSIX.
    const std::lock_guard positioned(PositionLock());
    LARGE_INTEGER stood{};
    if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &stood, FILE_CURRENT)) {
        SetErrnoFromSystem();
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max, 1u << 30));
    const bool read = ::ReadFile(h, dst, wanted, &got, &at);
    const DWORD error = read ? NO_ERROR : ::GetLastError();
    ::SetFilePointerEx(h, stood, nullptr, FILE_BEGIN);
    if (read || error == ERROR_HANDLE_EOF)
        return read ? got : 0;
    errno = ErrnoOf(error);
    return -1;
}

std::int64_t SeekTo(int fd, std::int64_t offset)
{
    const HANDLE h = HandleOf(fd);
    if (!OnDisk(h)) {
        errno = ESPIPE;
        return -1;
    }
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    LARGE_INTEGER now{};
    const std::lock_guard positioned(PositionLock());
    if (!::SetFilePointerEx(h, to, &now, FILE_BEGIN)) {
        SetErrnoFromSystem();
        return -1;
    }
    return now.QuadPart;
}

std::int64_t CurrentOffset(int fd)
{
    const HANDLE h = HandleOf(fd);
    if (!OnDisk(h)) {
        errno = ESPIPE;
        return -1;
    }
    LARGE_INTEGER now{};
    const std::lock_guard positioned(PositionLock());
    if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &now, FILE_CURRENT)) {
        SetErrnoFromSystem();
        return -1;
    }
    return now.QuadPart;
}

int DescriptorOf(std::FILE* file)
{
    return ::_fileno(file);
}

} // namespace glossik::platform
