#pragma once
// Opening a term file, reading its first bytes where its mark would be, and
// telling whether it is the same file, unchanged, as one seen before.

#include "glossik/OpenFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace glossik::detail {

enum class FileKind {
    Any,         // the streaming search reads pipes, FIFOs and devices too
    RegularOnly, // a table reads the whole file: a FIFO would block the window
                 // and a device may never end
};

// Opens name for reading; an empty handle with errno set when it cannot be
// opened or is a folder (EISDIR) or, for RegularOnly, not a regular file
// (EINVAL). RegularOnly opens without blocking and checks the descriptor
// it opened, so that a file swapped for a FIFO between a check and the open
// cannot block.
FileHandle OpenTermFile(const std::string& name, FileKind kind);

// Reads the first bytes at offset, where a byte-order mark would be and
// where UTF-16 without one shows itself (kHeadBytes), into head; fewer at
// the end of the file or on an error.
constexpr std::size_t kHeadBytes = 1024;
void ReadMark(int fd, std::int64_t offset, std::string& head);

// The identity of the open file; unknown (size -1) when it cannot be told or
// the file changed in the last seconds, since it may change again within the
// same time stamp, unseen.
FileIdentity IdentityOf(int fd);

} // namespace glossik::detail
