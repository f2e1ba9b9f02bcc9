#pragma once
// Where the program's own messages go. On Windows the window is a GUI
// program, so that a start from the Start menu or Explorer opens no console
// beside it; started from a console, it writes --help, --version and its
// messages to that console.

namespace glossik::ui {

// Connects the standard output and error to the console the program was
// started from, where they lead nowhere else.
void ReachTheConsole();

} // namespace glossik::ui
