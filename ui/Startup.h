#pragma once

namespace glossik::ui {

// Sets up the application, shows the one window and runs until it closes.
// Returns the process's exit status: 0 after an orderly close, non-zero when
// start-up failed.
int RunApplication(int& argc, char** argv);

// What every window of the program relies on: the application's names and
// icon, and the stand-in for the form font where it is missing.
void PrepareApplication();

} // namespace glossik::ui
