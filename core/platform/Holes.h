#pragma once
// Holes in a regular file (ranges never written, which read as zero
// bytes): where the next data and the next hole start, so that a search can
// step over them instead of reading zeros. Both move where the file stands.
// A system or file system that cannot tell answers -1 with an errno other
// than ENXIO; the caller then reads the file as it comes.

#include <cstdint>

namespace glossik::platform {

// The first offset at or after at that holds data; -1 with ENXIO when only
// a hole, or nothing, follows.
std::int64_t SeekData(int fd, std::int64_t at);
// The first offset at or after at where a hole starts (the end of the file
// counts as one).
std::int64_t SeekHole(int fd, std::int64_t at);

} // namespace glossik::platform
