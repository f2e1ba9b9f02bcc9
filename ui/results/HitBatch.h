#pragma once
// Hits as the search thread hands them to the grid. A hit that can be read
// back from its glossary's file (a term file or a tab-separated one
// searched where it lies) is
// kept as its place there, 16 bytes; any other keeps its fields' bytes in
// the batch's block, with 16 bytes that place them there. The grid keeps
// the blocks as they come and draws from them, or from the file as its
// reader thread reads it back.

#include "glossik/EntryFile.h"
#include "glossik/MatchRange.h"

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace glossik::ui {

struct HitRow {
    // Fields kept: where the first field's first byte is among the blocks,
    // the second following it. Placed (leftLength has kPlaced): the
    // entry's offset in the file, its length in leftLength's other bits,
    // and in rightLength the check of its fields (HitPlace).
    std::uint64_t at;
    std::uint32_t leftLength;
    std::uint32_t rightLength;

    static constexpr std::uint32_t kPlaced = std::uint32_t{1} << 31;
    bool Placed() const { return (leftLength & kPlaced) != 0; }
    HitPlace Place() const { return {at, leftLength & ~kPlaced, rightLength}; }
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
    // (the next glossary in place of one that failed part way).
    std::int64_t firstRow = 0;
    std::vector<char> bytes;
    std::vector<HitRow> rows;         // `at` within bytes
    std::vector<HitComment> comments; // in row order, `at` within bytes
    // The file the placed rows are read back from.
    std::shared_ptr<const EntryFile> file;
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
