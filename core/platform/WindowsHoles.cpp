#include "Holes.h"

#include <cerrno>

namespace glossik::platform {

// Sparse files are rare on Windows and asking for their ranges costs a
// call per range; their zeros are read as they come, which gives the same
// hits.

std::int64_t SeekData(int, std::int64_t)
{
    errno = EINVAL;
    return -1;
}

std::int64_t SeekHole(int, std::int64_t)
{
    errno = EINVAL;
    return -1;
}

} // namespace glossik::platform
