/*
 * Makes scratch files that have no name from the start, or lose it at once, and empties them on
 * request.
 */
#include "Scratch.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace glossik::platform {

std::string ScratchFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::FILE* OpenScratchStream()
{
    const std::string dir = ScratchFolder();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = dir + "/glossik-search.XXXXXX";
        // mkostemp writes the chosen name over the X's, so name must be writable, and unlink then
        // gets the real name.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd and fclose closes it; on failure fd is still open and has to
    // be closed here.
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool TruncateFile(int fd)
{
    // The offset stays where it was: writing on without a seek to 0 would leave zeros in front.
    return ::ftruncate(fd, 0) == 0;
}

} // namespace glossik::platform
