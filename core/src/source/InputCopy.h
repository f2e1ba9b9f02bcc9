#pragma once
// The input made ready for a search that reads it as a file, its encoding
// decided first (EncodingDecision). A regular file is read where it lies.
// Anything else (a pipe, a FIFO, a device, a kernel file that reports no
// size) and UTF-16 is copied once: into a scratch file, or, where none can
// be made or written, into memory, up to kCopyInMemory. The copy is turned
// into UTF-8 on the way, judged as it goes by, and ends at the text's first
// Ctrl-Z.
//
// Past that bound in memory a term file's input goes on as a stream, read
// once, in the encoding its first kCopyInMemory bytes show (a pipe that
// stays valid UTF-8 so long is UTF-8 if they hold a character beyond ASCII:
// ASCII reads the same either way); the search then cannot read it again
// (see PreparedInput::copyError). The other forms stop there with
// ScratchError, and so does every form whose scratch space runs out past
// the bound.

#include "glossik/TermSearch.h"
#include "source/ByteSource.h"
#include "source/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace glossik::detail {

constexpr std::size_t kCopyInMemory = std::size_t{64} << 20;

struct PreparedInput {
    ByteSource* source = nullptr; // the input itself, or its copy
    TextEncoding encoding = TextEncoding::Cp932;
    bool copied = false; // source is a copy, whose places are not the file's
    // When source is a stream read once (past the bound, without a scratch
    // file): the errno that kept the copy from the scratch file, for a
    // search that would need to read it again.
    int copyError = 0;
    // A regular file whose encoding waits for its first byte past ASCII
    // (CopyRules::asciiFirst; DecideFile), its text starting at textStart.
    bool pending = false;
    std::int64_t textStart = 0;
    ScratchFile scratch;
    std::unique_ptr<ByteSource> copy;
};

struct CopyRules {
    bool squeezeZeros = false; // a term file: a run of zero bytes means one
    bool streamPastBound = false;
    // A line-based form (tab-separated): where the first bytes show CR-alone
    // line ends, as old Mac files write (text/LineEnds.h), the text is
    // copied with its CRs as LFs, a regular file too.
    bool crEndsLines = false;
    // A regular file that only its whole text could decide is searched at
    // once while its bytes are ASCII (PreparedInput::pending).
    bool asciiFirst = false;
};

// Prepares source, read from where it stands, for a search of the requested
// encoding; Loaded, or the error that ends the search (errno set).
LoadStatus PrepareInput(ByteSource& source, FileEncoding requested, CopyRules rules,
                        const std::atomic<bool>* cancel, PreparedInput& input);

} // namespace glossik::detail
