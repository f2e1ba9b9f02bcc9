#include "platform/Console.h"

#include <cstdio>

#include <windows.h>

namespace glossik::ui {

namespace {

// A stream that leads nowhere: a GUI program started without redirection.
bool Unconnected(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

void ReachTheConsole()
{
    const bool out = Unconnected(STD_OUTPUT_HANDLE), err = Unconnected(STD_ERROR_HANDLE);
    // Redirected streams (a pipe, a file) stay as they are; with neither
    // of them open, the parent's console, when there is one, takes them.
    if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (out)
        std::freopen("CONOUT$", "w", stdout);
    if (err)
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace glossik::ui
