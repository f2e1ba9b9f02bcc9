/*
 * Holds a lock between processes for as long as the object lives: the constructor takes it and the
 * destructor lets it go by closing the handle. The constructor turns away a path that is no plain
 * file, opens or creates the lock file, then tries for the lock until the wait is over. It ends
 * with the handle in fd_ or the reason in fault_, and a failure after the open closes the handle
 * on the spot.
 */
#include "SettingsLock.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include <windows.h>

namespace glossik {

namespace {

int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

} // namespace

// The lock is LockFileEx's on the lock file's first byte, which goes with
// the holder's handle, so a killed window blocks no one. The file stays:
// Windows cannot remove a file another process has open for the next lock.
SettingsLock::SettingsLock(const QString& settingsPath, std::chrono::milliseconds wait)
    : path_(LockPath(settingsPath).toUtf8())
{
    const QString shownPath = LockPath(settingsPath);
    const std::wstring name = QDir::toNativeSeparators(shownPath).toStdWString();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // A missing file passes this test, as OPEN_ALWAYS creates it below. A reparse point is refused
    // because opening it could lead to another file.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        fault_ = FileFault{FileFault::Kind::NotAFile, 0, shownPath};
        return;
    }
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The fault names the folder: "C:/a/s.ini" gives "C:/a", and the 1 keeps the slash of
        // "/s.ini".
        const QString folder =
            settingsPath.left(std::max<qsizetype>(settingsPath.lastIndexOf(u'/'), 1));
        fault_ = FileFault::FromErrno(folder, ErrnoOf(::GetLastError()));
        return;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        fault_ = FileFault{FileFault::Kind::NotAFile, 0, shownPath};
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED at{};
        // Without LOCKFILE_FAIL_IMMEDIATELY the call would block for as long as another holder
        // stays, whatever the wait.
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            fd_ = static_cast<long long>(reinterpret_cast<quintptr>(file));
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION) {
            fault_ = FileFault::FromErrno(shownPath, ErrnoOf(error));
            break;
        }
        // Checked after a try, so a wait of 0 still tries once; with 12 ms the tries come at 0, 5,
        // 10 and 15 ms at the soonest.
        if (std::chrono::steady_clock::now() >= deadline) {
            fault_ = FileFault{FileFault::Kind::Busy, 0, shownPath};
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::CloseHandle(file);
}

SettingsLock::~SettingsLock()
{
    if (fd_ >= 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<quintptr>(fd_)));
}

} // namespace glossik
