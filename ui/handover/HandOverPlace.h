#pragma once
// Where a window of this user on this display can be reached: a socket in
// the user's runtime folder, named by user and display, and the lock file
// beside it that makes "is a window there? else become it" one step for
// every starting process. On Windows, a named pipe named by user, session
// and display, and a lock file in the user's temporary folder.

#include <QString>

#include <functional>

#include "platform/User.h"

namespace glossik::ui {

using Environment = std::function<QByteArray(const char*)>;

// The display a window would open on, as a file-name part: the X display
// without its screen (":0" for ":0.0" and "unix:0"), the Wayland display, or
// the name of another platform chosen by -platform or QT_QPA_PLATFORM
// ("offscreen"). Empty when there is no display at all.
QString DisplayKey(const QString& displayOption, const QString& platformOption,
                   const Environment& environment);

// Whether `path` is a folder of `uid` that nobody else may enter or change:
// a real folder (no symbolic link), owned by `uid`, without group or other
// permissions. `why` says what is wrong otherwise.
bool IsPrivateFolder(const QString& path, UserId uid, QString* why = nullptr);

struct HandOverPlace {
    QString socketPath; // empty when no safe folder could be had
    QString lockPath;
    QString problem; // why there is none
    bool usable() const { return !socketPath.isEmpty(); }
};

// $XDG_RUNTIME_DIR when it is a private folder of `uid` with room for the
// lock file; otherwise `tempRoot`/glossik-UID, made with mode 0700 if missing;
// and where another user holds that name, glossik/handover-UID in the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache). A folder that belongs to
// someone else, or that others may write, is never used.
HandOverPlace FindHandOverPlace(const QString& displayKey, UserId uid,
                                const Environment& environment, const QString& tempRoot);

// An exclusive lock on the place's lock file, held until Release or
// destruction (or the process's end, when the kernel lets go of it). Waits
// up to `waitMs` for another holder; a lock that cannot be had (no room for
// the file, a file that is not ours) leaves Held() false and the caller goes
// on without it.
class PlaceLock {
public:
    PlaceLock(const QString& lockPath, int waitMs);
    ~PlaceLock();
    PlaceLock(const PlaceLock&) = delete;
    PlaceLock& operator=(const PlaceLock&) = delete;
    bool Held() const { return handle_ >= 0; }
    void Release();

private:
    long long handle_ = -1; // a descriptor, or a Windows handle
};

} // namespace glossik::ui
