#pragma once
// What the launcher (the small `glossik` program, Qt Core only, so that a
// hand-over returns quickly) passes to the window library it loads when a
// window has to open or the selection has to be read.

#include "handover/CommandLine.h"
#include "handover/HandOver.h"
#include "handover/HandOverPlace.h"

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

// The window library's entry point, found by this name.
using RunWindowEntry = int (*)(int* argc, char** argv, WindowStart* start);
inline constexpr char kRunWindowSymbol[] = "glossik_run_window";
inline constexpr char kWindowLibrary[] = "libglossik-window.so";

} // namespace glossik::ui
