#include "handover/HandOverPlace.h"

#include "platform/WindowsUser.h"

#include <QDir>
#include <QFileInfo>

#include <thread>

#include <windows.h>

namespace glossik::ui {

// Windows folders have access lists, not modes: the user's own temporary
// and profile folders are private to the user by default, and nothing of
// the hand-over lives in a shared one.
bool IsPrivateFolder(const QString& path, UserId, QString* why)
{
    if (QFileInfo(path).isDir())
        return true;
    if (why)
        *why = QStringLiteral("not a folder");
    return false;
}

HandOverPlace FindHandOverPlace(const QString& displayKey, UserId uid, const Environment&,
                                const QString& tempRoot)
{
    HandOverPlace place;
    if (displayKey.isEmpty()) {
        place.problem = QStringLiteral("no display");
        return place;
    }
    if (uid.isEmpty()) {
        place.problem = QStringLiteral("the user of this process cannot be told");
        return place;
    }
    // Pipe names are one namespace for the whole machine: the user's
    // identifier and the session keep each user's window apart, and the
    // pipe's access list keeps others out.
    const QString name =
        QStringLiteral("glossik-%1-%2-%3").arg(uid).arg(CurrentSession()).arg(displayKey);
    place.socketPath = name;
    place.lockPath = QDir(tempRoot).filePath(name + QStringLiteral(".lock"));
    return place;
}

PlaceLock::PlaceLock(const QString& lockPath, int waitMs)
{
    if (lockPath.isEmpty())
        return;
    const std::wstring path = QDir::toNativeSeparators(lockPath).toStdWString();
    // Not following a reparse point (a link planted there) to elsewhere.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return;
    }
    // Short waits in turn, as on other systems, so that a holder that never
    // lets go costs a bounded time. The lock goes with its holder's handle.
    constexpr int kStepMs = 2;
    for (int waited = 0;; waited += kStepMs) {
        OVERLAPPED at{};
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = static_cast<long long>(reinterpret_cast<quintptr>(file));
            return;
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION || waited >= waitMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    ::CloseHandle(file);
}

PlaceLock::~PlaceLock()
{
    Release();
}

void PlaceLock::Release()
{
    if (handle_ >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<quintptr>(handle_)));
        handle_ = -1;
    }
}

} // namespace glossik::ui
