/*
 * Resolves each stored glossary to a name, runs the core's search once over the whole list, and
 * copies what it reports into outcomes that carry Qt strings. The two lists are matched by
 * position alone, so the first loop must add exactly one input for each outcome. Names and paths
 * are filled in before the search, results after it.
 */
#include "GlossarySearch.h"

#include "GlossaryPlace.h"

#include "glossik/Cp932Encoding.h"

namespace glossik::formats {

std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryRef>& glossaries,
                                              TermTable& terms, SearchState& state,
                                              SearchTextHook textFor, GlossaryHitSink hit,
                                              const BaseFormText* baseForm)
{
    std::vector<GlossaryOutcome> outcomes;
    std::vector<GlossaryInput> inputs;
    for (const GlossaryRef& glossary : glossaries) {
        const GlossaryPlace place = PlaceOf(glossary.name, glossary.folder);
        GlossaryOutcome& outcome = outcomes.emplace_back();
        outcome.name = glossary.name;
        // PlaceOf leaves shown empty for an empty name, hence the fallback.
        outcome.shown = place.shown.isEmpty() ? glossary.name : place.shown;
        inputs.push_back(GlossaryInput{CoreName(place.open)});
    }
    GlossarySearchOptions options;
    options.places = true;
    options.regularOnly = true;
    options.terms = &terms;
    options.folds = state.Folds;
    options.baseForm = baseForm;
    // The window pairs a TBX file's own language with the first other.
    options.tbx.cp932 = &encoding::DecodeAt;
    // The glossik:: prefix is needed: unqualified, both names would mean this namespace's own
    // outcome type and function.
    const std::vector<glossik::GlossaryOutcome> searched =
        glossik::SearchGlossaries(inputs, state, textFor, options, hit);
    // A given-up search leaves the glossaries it did not start out.
    outcomes.resize(searched.size());
    for (std::size_t i = 0; i < searched.size(); ++i) {
        const glossik::GlossaryOutcome& from = searched[i];
        GlossaryOutcome& outcome = outcomes[i];
        outcome.status = from.status;
        outcome.error = from.error;
        outcome.reason = QString::fromStdString(from.reason);
        outcome.encoding = from.encoding;
        outcome.firstRow = from.firstRow;
        outcome.hits = from.hits;
        outcome.byBaseForm = from.byBaseForm;
    }
    return outcomes;
}

} // namespace glossik::formats
