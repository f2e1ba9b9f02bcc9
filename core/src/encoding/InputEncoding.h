#pragma once
// Finding the input's encoding before the streamed search hands on its
// first hit: a mark decides; a regular file is judged on its first bytes
// and, if they do not decide, searched in the encoding they suggest while
// the rest is checked; a pipe is held (in memory, then in a scratch file)
// until its bytes show; UTF-16 is turned into UTF-8 in a scratch file first.

#include "glossik/TermSearch.h"
#include "source/ByteSource.h"
#include "source/ScratchFile.h"

#include <memory>

namespace glossik::detail {

// The input as the search reads it.
struct PreparedInput {
    ByteSource* source = nullptr; // the input itself, or the copy in scratch
    TextEncoding encoding = TextEncoding::Cp932;
    // A regular file's encoding guessed from its first bytes: the search
    // judges the rest as it reads (EncodingJudge).
    bool guessed = false;
    ScratchFile scratch;
    std::unique_ptr<ByteSource> spooled;
};

// Prepares source, read from where it stands, for a search of the requested
// encoding; Loaded, or the error that ends the search (errno set).
LoadStatus PrepareInput(ByteSource& source, FileEncoding requested, PreparedInput& input);

} // namespace glossik::detail
