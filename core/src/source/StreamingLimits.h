#pragma once
// How much the streaming search holds and reads at a time. Tests lower both
// to reach every road with small files.

#include <cstddef>
#include <cstdint>

namespace glossik::detail {

// An entry longer than this is judged as it streams by instead of being
// held; also the window a long field is judged in.
std::size_t LongEntryThreshold();
// Reads are never longer than this.
std::size_t ReadLimit();

// The streaming search judges an entry longer than longEntry (half its read
// buffer, 64 KiB) while it streams by instead of holding it, and reads at
// most readSize bytes at a time (no limit). Not thread-safe: set them before
// searching.
void SetStreamingLimits(std::size_t longEntry = 64 * 1024, std::size_t readSize = SIZE_MAX);

} // namespace glossik::detail
