#include "app/DescriptorLimit.h"

namespace glossik::ui {

// Windows sets no small limit on a process's handles, and the window opens
// its glossaries through handles, not C run-time descriptors.
void RaiseDescriptorLimit() {}

} // namespace glossik::ui
