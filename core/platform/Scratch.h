#pragma once
// Scratch files: unnamed (or named and already doomed), readable and
// writable, and gone when closed or when the process ends, however it ends.

#include <cstdio>
#include <string>

namespace glossik::platform {

// The folder scratch files go to: TMPDIR or /tmp; on Windows the system's
// temporary folder (TMP, TEMP, ...).
std::string ScratchFolder();
// A new scratch file as a stream for reading and writing bytes; null with
// errno set when none can be made.
std::FILE* OpenScratchStream();
// Cuts the file at fd to nothing.
bool TruncateFile(int fd);

} // namespace glossik::platform
