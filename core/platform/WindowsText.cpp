/*
 * Converts between UTF-8 and UTF-16, and turns Windows file times and error codes into Unix
 * nanoseconds and errno values. Both conversions ask the system twice: first for the length, then
 * to fill a string of exactly that size.
 */
#include "WindowsText.h"

#include <cerrno>

#include <windows.h>

namespace glossik::platform {

std::wstring Wide(std::string_view utf8)
{
    // The system call treats a length of zero as an error, so empty text returns first and leaves
    // errno alone.
    if (utf8.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) {
        errno = EILSEQ;
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    // Without a strict flag an unpaired surrogate becomes U+FFFD here, where Wide refuses
    // malformed input.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                        nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(),
                          n, nullptr, nullptr);
    return narrow;
}

std::int64_t UnixNanoseconds(std::uint32_t low, std::uint32_t high)
{
    // FILETIME counts 100 ns steps from 1601.
    constexpr std::int64_t kFrom1601 = 116444736000000000;
    // high is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
    // Times before 1970 come out negative. For example, 116444736010000000 ticks leave 10000000
    // after the subtraction, which is 1000000000 ns, one second into 1970.
    return (ticks - kFrom1601) * 100;
}

int ErrnoOf(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: // another program holds the file
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

// Call it straight after the failing call: another system call in between may replace the last
// error.
void SetErrnoFromSystem()
{
    errno = ErrnoOf(::GetLastError());
}

} // namespace glossik::platform
