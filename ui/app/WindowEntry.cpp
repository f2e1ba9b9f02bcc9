// The window library's one exported function, which the launcher looks up.
#include "app/Startup.h"
#include "app/WindowStart.h"

extern "C" __attribute__((visibility("default"))) int
glossik_run_window(int* argc, char** argv, glossik::ui::WindowStart* start)
{
    return glossik::ui::RunWindow(*argc, argv, *start);
}
