#pragma once
// Whether the X server that DISPLAY names is there to talk to, asked before
// Qt tries it: Qt's xcb plugin prints two errors when it is not, though
// the window then runs on Wayland as it should.

#include <QByteArray>

namespace glossik::ui {

// For a local display (":0", ":1.0", "unix:2"), whether its socket accepts
// a connection. A display on another host is taken to answer: asking would
// mean waiting on the network at every start.
bool XServerAnswers(const QByteArray& display);

} // namespace glossik::ui
