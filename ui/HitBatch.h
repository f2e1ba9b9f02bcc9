#pragma once
// Hits as the search thread hands them to the grid: the fields' bytes of a
// run of hits in one block, and for each hit 16 bytes that place its fields
// there. The grid keeps the blocks as they come and draws from them.

#include "glossik/MatchRange.h"

#include <cstdint>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace glossik::ui {

struct HitRow {
    std::uint64_t at; // the first field's first byte; the second follows it
    std::uint32_t leftLength;
    std::uint32_t rightLength;
};
static_assert(sizeof(HitRow) == 16);

// A hit's comment (a tab-separated, CSV or TBX glossary's), kept only for
// the hits that have one: its bytes follow the hit's fields in the block.
struct HitComment {
    std::uint64_t at;
    std::uint32_t row; // within the batch
    std::uint32_t length;
};
static_assert(sizeof(HitComment) == 16);

struct HitBatch {
    // The row of the first hit: earlier rows stay, later ones are replaced
    // (a search that started again from row 0 after judging the encoding,
    // or the next glossary in place of one that failed part way).
    std::int64_t firstRow = 0;
    std::vector<char> bytes;
    std::vector<HitRow> rows;         // `at` within bytes
    std::vector<HitComment> comments; // in row order, `at` within bytes
    // How the hits were matched, for the grid's marks; their bytes (and
    // their comments') are UTF-8 when match.encoding says so. A batch holds
    // the hits of one glossary's search text only: each glossary may be in
    // another encoding, and a fallback may have shortened the text.
    MatchRule match;
};

// Batches are filled on the search thread, whose heap keeps what is freed
// into it: after a large search's hits are let go, this gives their memory
// back to the system.
inline void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace glossik::ui
