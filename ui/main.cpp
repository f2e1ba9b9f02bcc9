/*
 * Hands the arguments to RunApplication, whose result becomes the exit status.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return glossik::ui::RunApplication(argc, argv);
}
