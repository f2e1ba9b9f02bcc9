#pragma once
// The memory the search writes into: buffers kept from search to search,
// vectors sized for the next chunk, and fresh pages mapped in at once
// (platform/Prefault.h).

#include "glossik/TermSearch.h"

#include "platform/Prefault.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace glossik::detail {

using platform::Prefault;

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
