#pragma once
// What the launcher (the small `glossik` program, Qt Core only, so that a
// hand-over returns quickly) passes to the window library it loads when a
// window has to open or the selection has to be read.

#include "handover/CommandLine.h"
#include "handover/HandOver.h"
#include "handover/HandOverPlace.h"

#include <cstdio>

namespace glossik::ui {

struct WindowStart {
    CommandLine line;
    HandOverPlace place;
    // Set when the launcher already looked for a window under the lock (a
    // text, or no look-up at all): `listen` says whether this process is to
    // answer look-ups, and the lock is held until it listens.
    bool looked = false;
    bool listen = false;
    PlaceLock* lock = nullptr;
    HandOverMessage message; // a text's look-up
};

// How long a starting process waits for another becoming the window, and
// for the open window's answer; and, for a window that lives but has not
// answered (stopped for a while, busy, its clients all taken), how long it
// goes on waiting rather than open a second window beside it.
inline constexpr int kLockWaitMs = 10000;
inline constexpr int kAnswerMs = 3000;
inline constexpr int kOpenWindowPatienceMs = 30000;

// The patience of a look-up with the open window; says once that it waits.
inline Patience PatienceWithOpenWindow()
{
    return {kOpenWindowPatienceMs,
            [] { std::fputs("glossik: the open window is slow to answer; waiting\n", stderr); }};
}

// A lock on the window's mark held by a program that is no window (flock(1)
// on the file, say) is not waited for; it is named, so that it can be ended.
inline void SayWhoHoldsTheMark(const QString& socketPath)
{
    const MarkHolder holder = AliveMarkHolder(socketPath);
    if (holder.held && !holder.window)
        std::fprintf(stderr,
                     "glossik: process %lld (%s) holds the lock of %s.window but is no "
                     "window; look-ups do not wait for it\n",
                     holder.pid, holder.program.toLocal8Bit().constData(),
                     socketPath.toLocal8Bit().constData());
}

// What a starting process's look-up came to with the window that may be
// open: taken; not answered by a window that lives (no second window opens
// beside it); or no window to take it, so this process opens one, and
// listens unless something still answers at the path.
enum class Handing { Delivered, WindowSilent, OpenListening, OpenNotListening };

inline Handing HandToOpenWindow(const QString& socketPath, const HandOverMessage& message)
{
    switch (DeliverMessage(socketPath, message, kAnswerMs, PatienceWithOpenWindow())) {
    case Delivery::Delivered:
        return Handing::Delivered;
    case Delivery::NoWindow:
        SayWhoHoldsTheMark(socketPath);
        return Handing::OpenListening;
    case Delivery::NotAnswered:
        break;
    }
    if (WindowIsAlive(socketPath)) {
        std::fputs("glossik: the open window did not answer\n", stderr);
        return Handing::WindowSilent;
    }
    std::fputs("glossik: the open window did not answer; opening another\n", stderr);
    // One that died meanwhile leaves the path to this window; one that hangs
    // there without its lock keeps it.
    return WindowAnswers(socketPath, kAnswerMs) ? Handing::OpenNotListening
                                                : Handing::OpenListening;
}

// The window library's entry point, found by this name.
using RunWindowEntry = int (*)(int* argc, char** argv, WindowStart* start);
inline constexpr char kRunWindowSymbol[] = "glossik_run_window";
inline constexpr char kWindowLibrary[] = "libglossik-window.so";

} // namespace glossik::ui
