#pragma once
// One search over several glossaries, for the window and the companion
// alike: each glossary is read in its form (the term file streamed, a
// tab-separated or CSV file by SearchGlossaryFile, TBX through the reader
// the caller gives), searched from the typed text on its own, and every hit
// goes to one sink with its glossary and a row counted over all of them. In
// regular search over several glossaries, a shorter text of the fallback is
// tried only when no glossary handed on anything with the longer one
// (SearchRounds.h holds the rule); with standard input, a FIFO or a device
// among them, which cannot be read again, each takes its own steps.

#include "glossik/EntryFile.h"
#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"
#include "glossik/TextFolds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace glossik {

// A glossary to search: a file name the caller has already found, or
// standard input, which is read once, from where it stands.
struct GlossaryInput {
    std::string path;
    bool standardInput = false;
    // Detect: by the name and the first bytes; standard input is the term
    // file unless told otherwise.
    GlossaryFormat format = GlossaryFormat::Detect;
    FileEncoding encoding = FileEncoding::Detect;
};

// What became of one glossary's search.
struct GlossaryOutcome {
    LoadStatus status = LoadStatus::Loaded;
    int error = 0;      // errno for CannotOpen and a read error
    std::string reason; // what a TBX reader found wrong
    TextEncoding encoding = TextEncoding::Cp932;
    int64_t firstRow = 0;
    // Its rows: 0 when its search failed, so that the next glossary's rows
    // start where its started.
    int64_t hits = 0;
    // Hits handed on, also those before a failure: they were delivered.
    int64_t handedOn = 0;
    // Found by the text in its base form (GlossarySearchOptions::baseForm).
    bool byBaseForm = false;
};

// The typed text in its base form (glossik/BaseForms.h), for the round
// tried when the text itself finds nothing: text as the search starts from
// it (as state.SearchText is given), textFor putting it into a glossary's
// encoding as the typed text's hook does.
struct BaseFormText {
    std::string text;
    SearchTextHook textFor;
};

// Where a hit can be read back from instead of being kept: a file searched
// where it lies gives its file (shared for as long as anyone holds it) and
// the hit's place there, and then empty fields (EntryFile::Read gives
// them); place.length is 0 for a hit that comes with its fields.
struct HitOrigin {
    std::shared_ptr<const EntryFile> file;
    HitPlace place;
};

// One hit; the views hold only for the call.
struct GlossaryHit {
    std::size_t glossary = 0; // its index in the list searched
    int64_t row = 0;          // counted over all glossaries
    std::string_view first;
    std::string_view second;
    std::string_view comment; // empty when there is none
    HitOrigin origin;
};

// A non-owning reference to "void(const GlossaryHit&)", as cheap as
// HitReceiver on the per-hit path.
class GlossaryHitSink {
public:
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, GlossaryHitSink>>>
    GlossaryHitSink(F&& f) // NOLINT(google-explicit-constructor): used like a lambda parameter
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, const GlossaryHit& hit) {
              (*static_cast<std::remove_reference_t<F>*>(o))(hit);
          })
    {
    }
    void operator()(const GlossaryHit& hit) const { call_(object_, hit); }

private:
    void* object_;
    void (*call_)(void*, const GlossaryHit&);
};

struct GlossarySearchOptions {
    // Fields, or only rows for a caller that counts (not for term files
    // searched through a table).
    HitDetail detail = HitDetail::Fields;
    // Hits come as their places where they have one (HitOrigin).
    bool places = false;
    // Tab-separated and CSV files: FIFOs and devices, which could block,
    // are refused.
    bool regularOnly = false;
    // Term files are loaded through this table, kept from search to search;
    // without one they are streamed by SearchTermFile.
    TermTable* terms = nullptr;
    // How TBX files are read: the languages paired, and the code page 932
    // table for a file declared Shift_JIS.
    TbxOptions tbx;
    // Ways of writing taken as one (none: the described search); handed to
    // every glossary's search as SearchState::Folds.
    TextFolds folds = {};
    // When the text finds nothing, this base form of it is tried before the
    // fallback's shorter texts (not for standard input, a FIFO or a device,
    // which cannot be read again); null, or the text itself: never.
    const BaseFormText* baseForm = nullptr;
};

// textFor, if given, puts state.SearchText into each glossary's encoding;
// every glossary starts from state.SearchText as given. state.HitCount ends
// as the rows of all glossaries, state.SearchText and state.Encoding as the
// last search left them. A raised state.Cancel ends the running
// glossary's read or search (ReadError, ECANCELED) and starts no further
// one. Returns the outcomes of the last round, one a glossary searched.
std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryInput>& glossaries,
                                              SearchState& state, SearchTextHook textFor,
                                              const GlossarySearchOptions& options,
                                              GlossaryHitSink sink);

} // namespace glossik
