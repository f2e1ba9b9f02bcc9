#pragma once
// The term file's field grammar, shared by the table load and the streaming
// search. Works in place: CR bytes that split a field are squeezed out and the
// underscores of second fields become blanks in the buffer itself, so an
// entry is four numbers, never a copy of its text.

#include "Prefault.h"
#include "glossik/TermSearch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace glossik::detail {

using Entry = TermTable::Entry;

// Touching fresh memory is the most expensive step of a load, so one buffer
// serves search after search; it is given back only when a fresh fill (keep
// 0) needs far less than it holds.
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

// Parses whole entries from data[0, size). With atEnd false, parsing stops
// before an entry that might continue past size, and the result is where that
// entry starts: the caller keeps the bytes from there on and calls again once
// more have arrived (entries always restart pairing, so no other state
// carries). With atEnd true everything is consumed, and a lone first field at
// the end becomes an entry with an empty second field. The offsets of the
// entries appended to out count from data + base.
// With blanks false the underscore pass is left to the caller, which runs
// UnderscoresToBlanks on the second fields it needs.
std::size_t ParseEntries(char* data, std::size_t size, bool atEnd, std::size_t base,
                         std::vector<Entry>& out, bool blanks = true,
                         TextEncoding encoding = TextEncoding::Cp932);

// The underscore pass over one second field: every "_" that is a character
// of its own becomes a blank.
void UnderscoresToBlanks(char* field, std::size_t length);
// The same for text in either encoding: in UTF-8 every "_" byte is a
// character of its own.
void UnderscoresToBlanks(char* field, std::size_t length, TextEncoding encoding);

// The first byte at or after i that is 0x20 or below (a separator, CR, zero
// or other control byte), or size: bytes above are field bytes whatever
// their neighbours.
std::size_t SkipHighBytes(const char* d, std::size_t i, std::size_t size);

// Shrinks the bytes of an entry that is still waiting for the rest of its
// bytes, keeping what they mean once more arrive: CRs go, a run of separators
// becomes one blank, and a field keeps its bytes only up to its first zero
// byte, which stays to mark the cut. Returns the new size. This is what keeps
// a field cut by a zero byte, or a long run of separators, from growing the
// streaming buffer without bound.
std::size_t CompactPending(char* d, std::size_t size);

// The streaming search judges an entry longer than longEntry (half its read
// buffer, 64 KiB) while it streams by instead of holding it, and reads at
// most readSize bytes at a time (no limit). Tests lower both to reach every
// road with small files; not thread-safe: set them before searching.
void SetStreamingLimits(std::size_t longEntry = 64 * 1024, std::size_t readSize = SIZE_MAX);

// The text-mode end of file: the first Ctrl-Z, or size.
std::size_t TextEnd(const char* data, std::size_t size);

} // namespace glossik::detail
