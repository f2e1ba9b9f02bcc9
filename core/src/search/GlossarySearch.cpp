// The one search over several glossaries: the reader chosen by form, the
// fallback's rounds across the glossaries, and every hit to one sink.

#include "glossik/GlossarySearch.h"
#include "glossik/testing/FormSearches.h"

#include "search/SearchRounds.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace glossik {
namespace {

// One glossary's hits into the sink, their rows put after the glossaries
// before it.
struct Delivery {
    GlossaryHitSink sink;
    GlossaryHit hit;
    // Added to each row the reader reports: with 40 here, the glossary's row 2 reaches the sink as
    // row 42.
    int64_t firstRow;

    // One hit object serves the whole glossary. Every field set here is overwritten by the next
    // hit, while the glossary's index and origin.file, set outside, carry over from hit to hit.
    void Take(int64_t row, std::string_view first, std::string_view second,
              std::string_view comment, HitPlace at)
    {
        hit.row = firstRow + row;
        hit.first = first;
        hit.second = second;
        hit.comment = comment;
        hit.origin.place = at;
        sink(hit);
    }
};

GlossaryFormat FormOf(const GlossaryInput& glossary)
{
    // A form the caller names wins over detection. Standard input has no name to judge by, so
    // undetected it is taken as a plain term file.
    if (glossary.format != GlossaryFormat::Detect)
        return glossary.format;
    return glossary.standardInput ? GlossaryFormat::Plain : FormatOfFile(glossary.path);
}

LoadStatus SearchTermGlossary(const GlossaryInput& glossary, SearchState& state,
                              SearchTextHook textFor, const GlossarySearchOptions& options,
                              Delivery& to)
{
    const auto fields = [&to](int64_t row, std::string_view left, std::string_view right) {
        to.Take(row, left, right, {}, {});
    };
    if (glossary.standardInput)
        return SearchTermFile(stdin, state, fields, options.detail, glossary.encoding, textFor);
    // Without a table from the caller the file is streamed, and hits carry their fields but no
    // place.
    if (!options.terms)
        return SearchTermFile(glossary.path, state, fields, options.detail, glossary.encoding,
                              textFor);
    TermTable& terms = *options.terms;
    if (const LoadStatus status = terms.LoadTermFile(glossary.path, glossary.encoding);
        status != LoadStatus::Loaded)
        return status;
    // Places only where the file can be shared for reading them back.
    if (options.places)
        to.hit.origin.file = terms.ShareFile();
    // Empty when places were not asked for or the file could not be shared; the hits then carry
    // their fields instead. Delivery is made anew for each glossary, so no earlier file can be
    // left here.
    if (!to.hit.origin.file)
        return SearchTerms(terms, state, fields, textFor);
    const auto placed = [&to](int64_t row, std::string_view left, std::string_view right,
                              HitPlace at) { to.Take(row, left, right, {}, at); };
    return SearchTerms(terms, state, placed, textFor);
}

LoadStatus SearchTextGlossary(const GlossaryInput& glossary, GlossaryFormat format,
                              SearchState& state, SearchTextHook textFor,
                              const GlossarySearchOptions& options, Delivery& to)
{
    const EntryHitReceiver fields = [&to](int64_t row, std::string_view left,
                                          std::string_view right, std::string_view comment) {
        to.Take(row, left, right, comment, {});
    };
    if (glossary.standardInput)
        return SearchGlossaryFile(stdin, format, state, fields, textFor, glossary.encoding);
    // Must outlive the search call below, as its receiver refers back to it for the shared file.
    PlacedHits placed;
    placed.receiver = [&to, &placed](int64_t row, HitPlace at) {
        if (!to.hit.origin.file)
            to.hit.origin.file = placed.file; // shared before the first hit
        // The fields are left empty here: the place, together with origin.file, is what leads the
        // sink to the text.
        to.Take(row, {}, {}, {}, at);
    };
    return SearchGlossaryFile(glossary.path, format, state, fields, textFor, glossary.encoding,
                              options.regularOnly, options.places ? &placed : nullptr);
}

// Streamed: each pass of the search reads the file again (standard input
// is read once, with a copy kept for the fallback's shorter texts).
LoadStatus SearchTbxGlossary(const GlossaryInput& glossary, SearchState& state,
                             SearchTextHook textFor, const GlossarySearchOptions& options,
                             Delivery& to, std::string& reason)
{
    const EntryHitReceiver fields = [&to](int64_t row, std::string_view left,
                                          std::string_view right, std::string_view comment) {
        to.Take(row, left, right, comment, {});
    };
    const LoadStatus status =
        glossary.standardInput
            ? SearchTbxFile(stdin, options.tbx, state, fields, textFor, reason)
            : SearchTbxFile(glossary.path, options.tbx, state, fields, textFor, reason);
    // Set after the search and whatever its status, because SearchOne reports the encoding it
    // finds in state.
    state.Encoding = TextEncoding::Utf8;
    return status;
}

GlossaryOutcome SearchOne(const GlossaryInput& glossary, std::size_t index, SearchState& state,
                          SearchTextHook textFor, const GlossarySearchOptions& options,
                          GlossaryHitSink sink, int64_t firstRow)
{
    GlossaryOutcome outcome;
    outcome.firstRow = firstRow;
    Delivery to{sink, GlossaryHit{}, firstRow};
    to.hit.glossary = index;
    // State is shared by all the glossaries, so the count and encoding are reset here; a file that
    // cannot be opened would otherwise report the encoding of the one before it.
    state.HitCount = 0;
    state.Encoding = TextEncoding::Cp932;
    const GlossaryFormat format = FormOf(glossary);
    // Cleared so that an error left by an earlier glossary is not reported as this one's.
    errno = 0;
    if (format == GlossaryFormat::Plain)
        outcome.status = SearchTermGlossary(glossary, state, textFor, options, to);
    else if (format == GlossaryFormat::Tbx)
        outcome.status = SearchTbxGlossary(glossary, state, textFor, options, to, outcome.reason);
    else
        outcome.status = SearchTextGlossary(glossary, format, state, textFor, options, to);
    outcome.error = errno;
    outcome.encoding = state.Encoding;
    // The two counts differ only on failure. If 3 hits reach the sink and the read then fails,
    // handedOn is 3 and hits is 0: the fallback still knows something was shown, but the rows of
    // the next glossary do not move on.
    outcome.handedOn = state.HitCount;
    outcome.hits = outcome.status == LoadStatus::Loaded ? state.HitCount : 0;
    return outcome;
}

// Input that cannot be read again for a later round: standard input, or a
// named FIFO or device, which a second open would leave waiting for a
// writer that has gone.
bool ReadOnce(const GlossaryInput& glossary)
{
    // A name whose status cannot be had counts as readable again; its own search then reports what
    // is wrong.
    platform::FileStatus status;
    return glossary.standardInput || (platform::StatusOfName(glossary.path, status) &&
                                      status.type == platform::FileType::Other);
}

} // namespace

std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryInput>& glossaries,
                                              SearchState& state, SearchTextHook textFor,
                                              const GlossarySearchOptions& options,
                                              GlossaryHitSink sink)
{
    // Copied because the searches write their shorter texts, and a hook its own form, into
    // state.SearchText.
    const std::string typed = state.SearchText;
    state.Folds = options.folds;
    // One input that can be read only once rules out both the rounds in step and the base-form
    // round for all the glossaries.
    const bool readAgain = std::none_of(glossaries.begin(), glossaries.end(), ReadOnce);
    const bool inStep = state.PrefixMode == 0 && glossaries.size() > 1 && readAgain;
    std::vector<GlossaryOutcome> outcomes;
    int64_t rows = 0;
    // Each round starts its outcomes and rows afresh. That loses nothing, as another round follows
    // only when this one handed no hit to the sink.
    const auto round = [&](const std::string& text, SearchTextHook hook) {
        outcomes.clear();
        rows = 0;
        int64_t handedOn = 0;
        // After a cancel the outcomes may be fewer than the glossaries; they still match them by
        // index from the front.
        for (std::size_t i = 0; i < glossaries.size() && !detail::Cancelled(state); ++i) {
            state.SearchText = text;
            outcomes.push_back(SearchOne(glossaries[i], i, state, hook, options, sink, rows));
            // With 5 hits, then a failure after 3, then 4 hits, the first rows are 0, 5 and 5,
            // rows ends at 9 and handedOn at 12.
            rows += outcomes.back().hits;
            handedOn += outcomes.back().handedOn;
        }
        return handedOn;
    };
    const BaseFormText* base = options.baseForm;
    const auto baseRound = [&] {
        const int64_t handedOn = round(base->text, base->textFor);
        // Set on every glossary of the round, even one without hits, as soon as any of them found
        // the base form.
        for (GlossaryOutcome& outcome : outcomes)
            outcome.byBaseForm = handedOn > 0;
        return handedOn;
    };
    // A base form equal to the typed text would only repeat the round that has just found nothing.
    const bool tryBase = base && readAgain && !base->text.empty() && base->text != typed;
    // For two files with a base form, and nothing found, the order is the typed text alone, the
    // base form, then the typed text with one and with two shorter texts. A single file goes from
    // the base form straight to two.
    detail::RunGlossaryRounds(
        state, inStep, [&] { return round(typed, textFor); }, tryBase ? &baseRound : nullptr);
    // Until here the count is that of the last glossary searched; the caller gets the sum over
    // those that loaded.
    state.HitCount = rows;
    return outcomes;
}

} // namespace glossik
