#pragma once
// The security identifiers the Windows hand-over compares: whose process is
// at the other end of a pipe, and in which session this one runs.

#include <QString>

namespace glossik::ui {

// The user of process `pid` as "S-1-5-…"; empty when it cannot be told
// (the process is gone, or not ours to ask).
QString UserOfProcess(unsigned long pid);

// The Terminal Services session of this process: one window per user and
// session, as a second logon of the same user has desktops of its own.
unsigned long CurrentSession();

} // namespace glossik::ui
