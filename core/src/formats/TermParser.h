#pragma once
// The term file's field grammar, shared by the table load and the streaming
// search. Works in place: CR bytes that split a field are squeezed out and,
// if asked, the underscores of second fields become blanks in the buffer
// itself, so an entry is four numbers, never a copy of its text.

#include "glossik/TermSearch.h"

#include <cstddef>
#include <vector>

namespace glossik::detail {

using Entry = TermTable::Entry;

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

// The text-mode end of file: the first Ctrl-Z, or size.
std::size_t TextEnd(const char* data, std::size_t size);

} // namespace glossik::detail
