#pragma once
// The memory the search writes into: buffers kept from search to search,
// vectors sized for the next chunk, and fresh pages mapped in at once.
// Touching fresh memory is the most expensive step of a load, and on a
// virtual machine a page fault can cost as much as reading tens of
// kilobytes from the page cache.

#include "glossik/TermSearch.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace glossik::detail {

// Maps in the whole pages of memory that is about to be written whole, in
// one call instead of a fault a page.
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

// One buffer serves search after search; it is given back only when a fresh
// fill (keep 0) needs far less than it holds.
struct GrowBuffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;

    void Reserve(std::size_t wanted, std::size_t keep)
    {
        if (keep == 0 && Oversized(capacity, wanted))
            Release();
        if (wanted <= capacity)
            return;
        std::size_t grown = capacity ? capacity : 4096;
        while (grown < wanted)
            grown *= 2;
        std::unique_ptr<char[]> fresh(new char[grown]); // left uninitialised on purpose
        if (keep)
            std::memcpy(fresh.get(), data.get(), keep);
        data = std::move(fresh);
        capacity = grown;
    }
    void Release()
    {
        data.reset();
        capacity = 0;
    }
};

// Sizes a vector for n elements, first giving its memory back when that is
// far more than n need.
template <class T> void FitVector(std::vector<T>& v, std::size_t n)
{
    if (Oversized(v.capacity() * sizeof(T), n * sizeof(T))) {
        v.clear();
        v.shrink_to_fit();
    }
    if (n > v.capacity()) {
        // resize writes every element: map the fresh pages in at once.
        v.reserve(n);
        Prefault(v.data(), n * sizeof(T));
    }
    v.resize(n);
}

} // namespace glossik::detail
