// The one search over several glossaries: the reader chosen by form, the
// fallback's rounds across the glossaries, and every hit to one sink.

#include "glossik/GlossarySearch.h"
#include "glossik/testing/FormSearches.h"

#include "search/SearchRounds.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace glossik {
namespace {

// One glossary's hits into the sink, their rows put after the glossaries
// before it.
struct Delivery {
    GlossaryHitSink sink;
    GlossaryHit hit;
    int64_t firstRow;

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

// The form a glossary is read in, by its name and content as a file's is,
// and in foreign what content no form reads is. Standard input
// that is no regular file has its first bytes read into taken for that,
// and its reader hands them out first.
GlossaryFormat FormOf(const GlossaryInput& glossary, ForeignContent& foreign, std::string& taken)
{
    FileForm found;
    platform::FileStatus st;
    const int in = platform::DescriptorOf(stdin);
    if (!glossary.standardInput) {
        found = FormOfFile(glossary.path);
    } else if (platform::StatusOf(in, st) && st.type == platform::FileType::Regular) {
        found = FormOfOpenFile(in, GlossaryFormat::Detect);
    } else {
        char block[kFormatHead];
        for (;;) {
            const std::int64_t got =
                platform::ReadWaiting(in, block, kFormatHead - std::min(taken.size(), kFormatHead));
            if (got <= 0 ||
                taken.append(block, static_cast<std::size_t>(got)).size() >= kFormatHead)
                break;
        }
        found = FormOfBytes(taken);
    }
    foreign = found.foreign;
    return glossary.format != GlossaryFormat::Detect ? glossary.format : found.format;
}

LoadStatus SearchTermGlossary(const GlossaryInput& glossary, SearchState& state,
                              SearchTextHook textFor, const GlossarySearchOptions& options,
                              Delivery& to, std::string_view taken)
{
    const auto fields = [&to](int64_t row, std::string_view left, std::string_view right) {
        to.Take(row, left, right, {}, {});
    };
    if (glossary.standardInput)
        return SearchTermFile(stdin, state, fields, options.detail, glossary.encoding, textFor,
                              taken);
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
    if (!to.hit.origin.file)
        return SearchTerms(terms, state, fields, textFor);
    const auto placed = [&to](int64_t row, std::string_view left, std::string_view right,
                              HitPlace at) { to.Take(row, left, right, {}, at); };
    return SearchTerms(terms, state, placed, textFor);
}

LoadStatus SearchTextGlossary(const GlossaryInput& glossary, GlossaryFormat format,
                              SearchState& state, SearchTextHook textFor,
                              const GlossarySearchOptions& options, Delivery& to,
                              std::string_view taken)
{
    const EntryHitReceiver fields = [&to](int64_t row, std::string_view left,
                                          std::string_view right, std::string_view comment) {
        to.Take(row, left, right, comment, {});
    };
    if (glossary.standardInput)
        return SearchGlossaryFile(stdin, format, state, fields, textFor, glossary.encoding, taken);
    PlacedHits placed;
    placed.receiver = [&to, &placed](int64_t row, HitPlace at) {
        if (!to.hit.origin.file)
            to.hit.origin.file = placed.file; // shared before the first hit
        to.Take(row, {}, {}, {}, at);
    };
    return SearchGlossaryFile(glossary.path, format, state, fields, textFor, glossary.encoding,
                              options.regularOnly, options.places ? &placed : nullptr);
}

// Streamed: each pass of the search reads the file again (standard input
// is read once, with a copy kept for the fallback's shorter texts).
LoadStatus SearchTbxGlossary(const GlossaryInput& glossary, SearchState& state,
                             SearchTextHook textFor, const GlossarySearchOptions& options,
                             Delivery& to, std::string& reason, std::string_view taken)
{
    const EntryHitReceiver fields = [&to](int64_t row, std::string_view left,
                                          std::string_view right, std::string_view comment) {
        to.Take(row, left, right, comment, {});
    };
    TbxOptions tbx = options.tbx;
    if (!glossary.tbxFirst.empty() && !glossary.tbxSecond.empty()) {
        tbx.first = glossary.tbxFirst;
        tbx.second = glossary.tbxSecond;
    }
    const LoadStatus status =
        glossary.standardInput ? SearchTbxFile(stdin, tbx, state, fields, textFor, reason, taken)
                               : SearchTbxFile(glossary.path, tbx, state, fields, textFor, reason);
    state.Encoding = TextEncoding::Utf8;
    return status;
}

// Each pass reads the workbook again (standard input from its copy).
LoadStatus SearchXlsxGlossary(const GlossaryInput& glossary, SearchState& state,
                              SearchTextHook textFor, Delivery& to, std::string& reason,
                              std::string_view taken)
{
    const EntryHitReceiver fields = [&to](int64_t row, std::string_view left,
                                          std::string_view right, std::string_view comment) {
        to.Take(row, left, right, comment, {});
    };
    const LoadStatus status = glossary.standardInput
                                  ? SearchXlsxFile(stdin, state, fields, textFor, reason, taken)
                                  : SearchXlsxFile(glossary.path, state, fields, textFor, reason);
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
    state.HitCount = 0;
    state.Encoding = TextEncoding::Cp932;
    ForeignContent foreign = ForeignContent::None;
    std::string taken;
    const GlossaryFormat format = FormOf(glossary, foreign, taken);
    errno = 0;
    if (foreign != ForeignContent::None && format != GlossaryFormat::Tbx &&
        format != GlossaryFormat::Xlsx) {
        // Never read as text: its bytes would be printed as hits.
        outcome.status = LoadStatus::ReadError;
        outcome.reason = ForeignContentReason(foreign);
        outcome.looksLike = foreign;
    } else if (format == GlossaryFormat::Plain) {
        outcome.status = SearchTermGlossary(glossary, state, textFor, options, to, taken);
    } else if (format == GlossaryFormat::Tbx) {
        outcome.status =
            SearchTbxGlossary(glossary, state, textFor, options, to, outcome.reason, taken);
    } else if (format == GlossaryFormat::Xlsx) {
        outcome.status = SearchXlsxGlossary(glossary, state, textFor, to, outcome.reason, taken);
    } else {
        outcome.status = SearchTextGlossary(glossary, format, state, textFor, options, to, taken);
    }
    outcome.error = errno;
    outcome.encoding = state.Encoding;
    outcome.handedOn = state.HitCount;
    outcome.hits = outcome.status == LoadStatus::Loaded ? state.HitCount : 0;
    return outcome;
}

// Input that cannot be read again for a later round: standard input, or a
// named FIFO or device, which a second open would leave waiting for a
// writer that has gone.
bool ReadOnce(const GlossaryInput& glossary)
{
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
    const std::string typed = state.SearchText;
    state.Folds = options.folds;
    const bool readAgain = std::none_of(glossaries.begin(), glossaries.end(), ReadOnce);
    const bool inStep = state.PrefixMode == 0 && glossaries.size() > 1 && readAgain;
    std::vector<GlossaryOutcome> outcomes;
    int64_t rows = 0;
    const auto round = [&](const std::string& text, SearchTextHook hook) {
        outcomes.clear();
        rows = 0;
        int64_t handedOn = 0;
        for (std::size_t i = 0; i < glossaries.size() && !detail::Cancelled(state); ++i) {
            state.SearchText = text;
            outcomes.push_back(SearchOne(glossaries[i], i, state, hook, options, sink, rows));
            rows += outcomes.back().hits;
            handedOn += outcomes.back().handedOn;
        }
        return handedOn;
    };
    const BaseFormText* base = options.baseForm;
    const auto baseRound = [&] {
        const int64_t handedOn = round(base->text, base->textFor);
        for (GlossaryOutcome& outcome : outcomes)
            outcome.byBaseForm = handedOn > 0;
        return handedOn;
    };
    const bool tryBase = base && readAgain && !base->text.empty() && base->text != typed;
    detail::RunGlossaryRounds(
        state, inStep, [&] { return round(typed, textFor); }, tryBase ? &baseRound : nullptr);
    state.HitCount = rows;
    return outcomes;
}

} // namespace glossik
