#pragma once
// The window may hold a descriptor for each of many glossaries, besides
// its display connection, the hand-over socket and the threads' wake-up
// pipes; the usual soft limit of 1,024 is far below what the system allows.

namespace glossik::ui {

// Raises the soft limit on open descriptors to the hard limit, kept at or
// below 65,536 so that code which walks every descriptor stays quick.
void RaiseDescriptorLimit();

} // namespace glossik::ui
