/*
 * Lifts the soft limit on open descriptors to the hard one or 65536, whichever is smaller, and
 * never lowers it.
 */
#include "app/DescriptorLimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace glossik::ui {

void RaiseDescriptorLimit()
{
    constexpr rlim_t kMost = 65536;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // A soft limit of 1024 under a hard 4096 becomes 4096.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? kMost : std::min(limit.rlim_max, kMost);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace glossik::ui
