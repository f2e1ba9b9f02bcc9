/*
 * Two process-wide variables hold the limits; the getters return their current values, so a change
 * shows from the next call on.
 */
#include "source/StreamingLimits.h"

namespace glossik::detail {
namespace {

std::size_t longEntryThreshold = 64 * 1024;
std::size_t readLimit = SIZE_MAX;

} // namespace

std::size_t LongEntryThreshold()
{
    return longEntryThreshold;
}

std::size_t ReadLimit()
{
    return readLimit;
}

void SetStreamingLimits(std::size_t longEntry, std::size_t readSize)
{
    longEntryThreshold = longEntry;
    readLimit = readSize;
}

} // namespace glossik::detail
