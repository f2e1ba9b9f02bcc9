#include "platform/HandOverSystem.h"

#include "platform/User.h"
#include "platform/WindowsUser.h"

#include <QLocalServer>

#include <string>

#include <windows.h>

namespace glossik::ui {
namespace {

std::wstring PipePath(const QString& name)
{
    return (QStringLiteral("\\\\.\\pipe\\") + name).toStdWString();
}

} // namespace

// A pipe name is no file: nothing can be planted there for us to follow,
// and who serves it is checked once connected.
bool MayBeOurWindow(const QString&)
{
    return true;
}

bool PeerIsThisUser(long long descriptor, bool peerIsServer)
{
    const auto pipe = reinterpret_cast<HANDLE>(static_cast<quintptr>(descriptor));
    ULONG pid = 0;
    const BOOL known = peerIsServer ? ::GetNamedPipeServerProcessId(pipe, &pid)
                                    : ::GetNamedPipeClientProcessId(pipe, &pid);
    if (!known)
        return false;
    const QString user = UserOfProcess(pid);
    return !user.isEmpty() && user == CurrentUser();
}

QString PrepareToListen(QLocalServer& server, const QString&)
{
    // A pipe goes with the process that made it, so there is nothing to
    // clear; only this user may open it, not everyone as by default.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    return {};
}

ListeningPlace PlaceListenedAt(const QString&)
{
    return {};
}

bool StillListenedAt(const QString&, const ListeningPlace&)
{
    return true;
}

// A listening window's pipe lives exactly as long as the window does, so
// the pipe itself is the mark.
long long HoldAliveMark(const QString&)
{
    return -1;
}

void ReleaseAliveMark(long long) {}

bool AliveMarkHeld(const QString& path)
{
    // No instance free, or one free: either way a pipe is there.
    if (::WaitNamedPipeW(PipePath(path).c_str(), 1))
        return true;
    return ::GetLastError() == ERROR_SEM_TIMEOUT;
}

MarkHolder AliveMarkHolder(const QString& path)
{
    // Only this user's window can serve its pipe.
    const bool held = AliveMarkHeld(path);
    return {held, held, 0, {}};
}

} // namespace glossik::ui
