/*
 * Reaches the console first, then exits with what Launch returns.
 */
#include "app/Launcher.h"
#include "platform/Console.h"

int main(int argc, char** argv)
{
    glossik::ui::ReachTheConsole();
    return glossik::ui::Launch(argc, argv);
}
