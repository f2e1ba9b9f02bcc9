#include "platform/Console.h"

namespace glossik::ui {

// The standard streams are the terminal's or the caller's already.
void ReachTheConsole() {}

} // namespace glossik::ui
