#pragma once
// What a glossary is, for a list of the glossaries in use: its form and
// encoding as a search decides them (FormOfFile, the encoding decision),
// how many entries it gives, and for TBX the languages its terms are in.
// Reading it reads the whole file, so a caller with a window does it off
// that window's thread.

#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace glossik {

struct GlossaryFacts {
    // CannotOpen (errno in error) for a missing file and for anything but
    // a regular file, which is never opened: a FIFO would wait for a writer.
    LoadStatus status = LoadStatus::Loaded;
    int error = 0;
    std::string reason; // what a TBX reader found wrong
    FileForm form;
    FileEncoding encoding = FileEncoding::Cp932; // Cp932, Utf8 or Utf16
    bool bigEndian = false;                      // for UTF-16
    int64_t entries = 0;
    std::vector<std::string> languages; // TBX: in the order first met
};

// tbx: how a TBX file is read, as the search reads it. cancel, once
// raised, ends the reading with ReadError and ECANCELED.
GlossaryFacts ReadGlossaryFacts(const std::string& name, const TbxOptions& tbx = {},
                                const std::atomic<bool>* cancel = nullptr);

} // namespace glossik
