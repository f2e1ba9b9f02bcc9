#pragma once

#include <QByteArray>

#include <functional>

namespace glossik::ui {

// The platform the window runs on, from the environment (environment(name)
// gives a variable's value, empty when it is unset): "xcb;wayland" in a
// Wayland session that also offers an X server, when the user has chosen no
// platform, since the window lives by absolute positions that Wayland keeps
// from clients (Wayland only if X fails after all); "wayland" when DISPLAY
// is set but xServerAnswers says no server is behind it; otherwise empty,
// and Qt chooses.
QByteArray ChosenPlatform(const std::function<QByteArray(const char*)>& environment,
                          const std::function<bool(const QByteArray&)>& xServerAnswers);

struct WindowStart;

// Sets up the application, reads the selection when asked, hands it to the
// open window if there is one, and otherwise shows the window (searching the
// look-up's text at once) and runs until it closes. Returns the process's
// exit status: 0 after a hand-over or an orderly close, non-zero when
// start-up failed.
int RunWindow(int& argc, char** argv, WindowStart& start);

// What every window of the program relies on: the application's names and
// icon, and the stand-in for the form font where it is missing.
void PrepareApplication();

} // namespace glossik::ui
