#pragma once
// Maps in memory that is about to be written whole in one call, instead of a
// page fault for each page. On a virtual machine a fault can cost as much as
// reading tens of kilobytes from the page cache.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace glossik::detail {

inline void Prefault(void* p, std::size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    // Whole pages inside [p, p + size) only: the pages at either end may hold
    // other memory, which is left as it is.
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (end <= begin)
        return;
    // A kernel before 5.14 refuses the advice; the pages then fault in one
    // by one as before. Callers read errno after later calls, not this one.
    const int saved = errno;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    errno = saved;
#else
    (void)p;
    (void)size;
#endif
}

} // namespace glossik::detail
