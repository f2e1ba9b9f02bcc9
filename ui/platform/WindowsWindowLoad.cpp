/*
 * Wraps the linked-in RunWindow in a captureless lambda that dereferences the entry's pointers.
 */
#include "platform/WindowLoad.h"

#include "app/Startup.h"

namespace glossik::ui {

RunWindowEntry LoadWindow(QString*)
{
    return
        [](int* argc, char** argv, WindowStart* start) { return RunWindow(*argc, argv, *start); };
}

} // namespace glossik::ui
