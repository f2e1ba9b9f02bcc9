#pragma once
// One search over the window's glossaries, in the order they were picked:
// each is found by the folder rule (GlossaryPlace), read in its form (the
// term file streamed by its TermTable as before, tab-separated and CSV files
// by SearchGlossaryFile, TBX a concept at a time through SearchEntryStream)
// and searched from the typed text on its own; the hits run on
// from one glossary's to the next's. Qt Core only, no widgets.

#include "glossik/EntryFile.h"
#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::formats {

struct GlossaryRef {
    QString name;   // as stored: a bare name, or a full one
    QString folder; // the folder it was picked from, if known
};

struct GlossaryOutcome {
    QString name;  // as stored
    QString shown; // the full path tried
    LoadStatus status = LoadStatus::Loaded;
    int error = 0;  // errno for CannotOpen and a read error
    QString reason; // what a TBX reader found wrong
    TextEncoding encoding = TextEncoding::Cp932;
    int64_t firstRow = 0;
    int64_t hits = 0;
};

// Where a hit can be read back from instead of being kept: a term file
// searched where it lies gives its file (shared for as long as anyone
// holds it) and the hit's place there, and then empty fields (read them
// back with EntryFile::Read); the place's length is 0 for a hit that comes
// with its fields.
struct HitOrigin {
    std::shared_ptr<const EntryFile> file;
    HitPlace place;
};

// row counts over all glossaries; comment is empty for the term file.
using GlossaryHit = std::function<void(int64_t row, std::string_view first, std::string_view second,
                                       std::string_view comment, const HitOrigin& origin)>;

// textFor must set state.SearchText from the typed text for the encoding it
// is given: each glossary starts from it. state.HitCount ends as the total.
// In regular search over several glossaries, a shorter text of the fallback
// is tried only when no glossary found anything with the longer one.
// A raised state.Cancel ends the running glossary's read or search
// (ReadError, ECANCELED) and starts no further one.
std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryRef>& glossaries,
                                              TermTable& terms, SearchState& state,
                                              SearchTextHook textFor, const GlossaryHit& hit);

} // namespace glossik::formats
