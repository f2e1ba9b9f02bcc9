#pragma once
// The program's arguments as text. On Windows main's argv is in the ANSI
// code page, which has no room for most Japanese text outside a Japanese
// system ("日本" arrives as "??"): there they come from the UTF-16 command line.

#include <QStringList>

namespace glossik::ui {

// The arguments after the program's name. On POSIX systems a byte that is
// no part of a UTF-8 character is kept (formats/FileNameText.h), so that a
// file name copied from another system still names its file.
QStringList ProgramArguments(int argc, char** argv);

// The folder the program runs in, kept the same way; empty when it is gone.
QString CurrentFolder();

} // namespace glossik::ui
