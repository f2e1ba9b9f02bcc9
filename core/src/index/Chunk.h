#pragma once
// A run of whole entries in a buffer, as the stream hands it to a search:
// cut into entries, or only indexed.

#include "formats/TermParser.h"

#include <vector>

namespace glossik::detail {

class ChunkIndex;

struct Chunk {
    char* base;
    const std::vector<Entry>* entries; // null when only indexed
    const ChunkIndex* index;           // null when cut into entries
};

} // namespace glossik::detail
