/*
 * Passes both questions to lseek, whose -1 and errno reach the caller unchanged.
 */
#include "Holes.h"

#include <unistd.h>

namespace glossik::platform {

std::int64_t SeekData(int fd, std::int64_t at)
{
    return ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
}

std::int64_t SeekHole(int fd, std::int64_t at)
{
    return ::lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
}

} // namespace glossik::platform
