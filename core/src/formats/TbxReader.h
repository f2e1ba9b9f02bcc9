#pragma once
// TBX read with expat, fed a piece at a time from any source, and the
// bounds that keep a hostile file from holding a search: how deep elements
// nest, how long one text or token is, and how much one concept holds and
// gives.

#include "glossik/Glossary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace glossik::detail {

// Up to max bytes into dst: their number, 0 at the end, -1 with errno set.
using TbxPieces = std::function<std::int64_t(char* dst, std::size_t max)>;

struct TbxLimits {
    // Bytes handed to expat at once; between two pieces a search given up
    // (the sink Stopped) ends the read.
    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    static constexpr int kDepth = 256;
    // One term's, note's or definition's text, and one token of markup
    // (a name, an attribute, a comment) seen whole.
    static constexpr std::size_t kText = std::size_t{1} << 20;
    // What one concept holds while it is read, and what its entries hand on.
    static constexpr std::size_t kConceptText = std::size_t{16} << 20;
    static constexpr std::size_t kConceptEntries = 10000;
    static constexpr std::size_t kConceptOutput = std::size_t{64} << 20;
};

// Reads the TBX text that pieces gives, to its end, into sink as
// ReadTbxFile describes.
LoadStatus ReadTbx(const TbxPieces& pieces, const TbxOptions& options, EntrySink& sink,
                   std::string& error);

} // namespace glossik::detail
