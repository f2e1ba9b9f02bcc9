#include "app/Launcher.h"

int main(int argc, char** argv)
{
    return glossik::ui::Launch(argc, argv);
}
