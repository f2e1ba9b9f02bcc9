#pragma once
// The program's arguments as text. On Windows main's argv is in the ANSI
// code page, which has no room for most Japanese text outside a Japanese
// system ("日本" arrives as "??"): there they come from the UTF-16 command line.

#include <QStringList>

namespace glossik::ui {

// The arguments after the program's name.
QStringList ProgramArguments(int argc, char** argv);

} // namespace glossik::ui
