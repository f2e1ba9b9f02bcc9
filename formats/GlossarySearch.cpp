#include "GlossarySearch.h"

#include "GlossaryPlace.h"

#include "glossik/Cp932Encoding.h"

#include <QFile>

#include <cerrno>

namespace glossik::formats {
namespace {

std::string FileSystemName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

} // namespace

namespace {

std::vector<GlossaryOutcome> SearchEach(const std::vector<GlossaryRef>& glossaries,
                                        TermTable& terms, SearchState& state,
                                        SearchTextHook textFor, const GlossaryHit& hit)
{
    std::vector<GlossaryOutcome> outcomes;
    int64_t total = 0;
    for (const GlossaryRef& glossary : glossaries) {
        // A given-up search starts no further glossary.
        if (state.Cancel && state.Cancel->load(std::memory_order_relaxed))
            break;
        GlossaryOutcome outcome;
        outcome.name = glossary.name;
        const GlossaryPlace place = PlaceOf(glossary.name, glossary.folder);
        outcome.shown = place.shown.isEmpty() ? glossary.name : place.shown;
        outcome.firstRow = total;
        const std::string path = FileSystemName(place.open);
        const GlossaryFormat format = FormatOfFile(path);
        state.HitCount = 0;
        errno = 0;
        if (format == GlossaryFormat::Plain) {
            outcome.status = terms.LoadTermFile(path);
            if (outcome.status == LoadStatus::Loaded) {
                // Hits are handed on as their places in the file when it
                // can be shared for reading them back, else with their fields.
                HitOrigin origin{terms.ShareFile(), {}};
                const auto placed = [&](int64_t row, std::string_view left, std::string_view right,
                                        HitPlace at) {
                    origin.place = at;
                    hit(total + row, left, right, {}, origin);
                };
                const auto fields = [&](int64_t row, std::string_view left,
                                        std::string_view right) {
                    hit(total + row, left, right, {}, origin);
                };
                outcome.status = origin.file ? SearchTerms(terms, state, placed, textFor)
                                             : SearchTerms(terms, state, fields, textFor);
                outcome.encoding = terms.Encoding();
            }
        } else {
            const HitOrigin none;
            const EntryHitReceiver entryHit =
                [&](int64_t row, std::string_view left, std::string_view right,
                    std::string_view comment) { hit(total + row, left, right, comment, none); };
            if (format == GlossaryFormat::Tbx) {
                // Streamed: each pass of the search reads the file again,
                // a concept at a time.
                std::string reason;
                const TbxOptions tbx{{}, {}, &encoding::DecodeAt};
                outcome.status = SearchTbxFile(path, tbx, state, entryHit, textFor, reason);
                outcome.reason = QString::fromStdString(reason);
                outcome.encoding = TextEncoding::Utf8;
            } else {
                // A tab-separated file searched where it lies hands on most
                // hits as places, as a term file does.
                HitOrigin origin;
                PlacedHits placed;
                placed.receiver = [&](int64_t row, HitPlace at) {
                    if (!origin.file)
                        origin.file = placed.file; // shared before the first hit
                    origin.place = at;
                    hit(total + row, {}, {}, {}, origin);
                };
                const EntryHitReceiver fields = [&](int64_t row, std::string_view left,
                                                    std::string_view right,
                                                    std::string_view comment) {
                    origin.place = {};
                    hit(total + row, left, right, comment, origin);
                };
                outcome.status = SearchGlossaryFile(path, format, state, fields, textFor,
                                                    FileEncoding::Detect, true, &placed);
                outcome.encoding = state.Encoding;
            }
        }
        outcome.error = errno;
        outcome.hits = outcome.status == LoadStatus::Loaded ? state.HitCount : 0;
        total += outcome.hits;
        outcomes.push_back(outcome);
    }
    state.HitCount = total;
    return outcomes;
}

} // namespace

std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryRef>& glossaries,
                                              TermTable& terms, SearchState& state,
                                              SearchTextHook textFor, const GlossaryHit& hit)
{
    // The regular search tries a shorter text only when no glossary found
    // anything with the longer one, so that no glossary's loose hits stand
    // beside another's exact ones.
    const bool inStep = state.PrefixMode == 0 && glossaries.size() > 1;
    std::vector<GlossaryOutcome> outcomes;
    for (int steps = inStep ? 0 : 2; steps <= 2; ++steps) {
        state.FallbackSteps = steps;
        outcomes = SearchEach(glossaries, terms, state, textFor, hit);
        if (state.HitCount > 0 || (state.Cancel && state.Cancel->load(std::memory_order_relaxed)))
            break;
    }
    state.FallbackSteps = 2;
    return outcomes;
}

} // namespace glossik::formats
