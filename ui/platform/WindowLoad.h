#pragma once
// How the launcher reaches the window's code: on POSIX systems a library
// loaded only when a window has to open, so that a hand-over needs none of
// the GUI libraries; on Windows the window is linked into the program, and
// nothing is loaded from a path at all.

#include "app/WindowStart.h"

#include <QString>

namespace glossik::ui {

// The window's entry point; null, with *why saying so, when it cannot be had.
RunWindowEntry LoadWindow(QString* why);

} // namespace glossik::ui
