#include "Prefault.h"

#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace glossik::platform {

void Prefault(void* p, std::size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (end <= begin)
        return;
    // A kernel before 5.14 refuses the advice; the pages then fault in one
    // by one as before.
    const int saved = errno;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    errno = saved;
#else
    (void)p;
    (void)size;
#endif
}

} // namespace glossik::platform
