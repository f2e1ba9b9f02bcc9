#pragma once
// What the companion asks of the system about its own command line and
// standard streams.

#include <string>
#include <string_view>
#include <vector>

namespace glossik::platform {

// The arguments after the program's name. On Windows they are read as
// UTF-16 and given in UTF-8, whatever the code page; elsewhere as the
// terminal typed them.
std::vector<std::string> CommandLine(int argc, char** argv);
// Whether the arguments are UTF-8 whatever the terminal's character set.
bool ArgumentsInUtf8();

// Standard output and error, when the caller started us with either closed,
// are held open on the null device, so that a file opened later cannot
// take their place and receive the output.
void HoldClosedOutputs();
// Whether standard output is a terminal (a console on Windows).
bool OutputIsTerminal();
// Whether standard output is a Windows console, which takes text in UTF-16
// (WriteConsoleW) rather than bytes.
bool OutputIsConsole();
// Writes UTF-8 text to that console; false with errno set.
bool WriteConsoleText(std::string_view utf8);
// Standard output as it is, without any translation of line ends.
void BinaryOutput();

} // namespace glossik::platform
