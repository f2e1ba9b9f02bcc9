#pragma once
// For bench/lookup.py: when GLOSSIK_STATUS_TRACE names a file, every paint
// of the window's status text appends "NANOSECONDS TEXT" to it, the time on
// the monotonic clock, so a look-up can be timed to the moment its hit count
// is drawn.

class QWidget;

namespace glossik::ui {

// Watches `status` when the variable is set; does nothing otherwise.
void TraceStatusPaints(QWidget* status);

} // namespace glossik::ui
