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

namespace glossik {

// Reads a TBX file a piece at a time and hands its entries to sink in
// UTF-8, a concept at a time: each concept (termEntry, conceptEntry) gives
// an entry for every term in the first language paired with every term in
// the second; its definitions and notes make the comment. Only one concept
// is held, so memory is bounded by a concept, not by the file. No DTD and
// no external entity is ever loaded, and a file that declares entities is
// refused. ReadError with the reason in error (the entries before it were
// handed on) for broken XML and for a file beyond the reader's bounds:
// elements nested over 256 deep, a term, note or token over 1 MiB, a
// concept holding over 16 MiB or giving over 10,000 entries or 64 MiB.
// Only a regular file is read, opened without waiting and checked on the
// descriptor: CannotOpen with errno set (EINVAL for anything else).
// ReadError with ECANCELED once the sink has Stopped.
LoadStatus ReadTbxFile(const std::string& name, const TbxOptions& options, EntrySink& sink,
                       std::string& error);
// The same on text in memory.
LoadStatus ReadTbxBytes(std::string_view bytes, const TbxOptions& options, EntrySink& sink,
                        std::string& error);

} // namespace glossik
