#pragma once
// The fallback's one home: a shorter text is tried only when nothing was
// found with the longer ones. RunSearchRounds runs it over entries held
// whole (the term table and the other forms' entry tables), the streamed
// search asks TryShorter as it reads, and RunGlossaryRounds holds it over
// several glossaries.

#include "glossik/TermSearch.h"
#include "match/SearchPass.h"
#include "text/TextRules.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace glossik::detail {

// Another thread gave the search up (SearchState::Cancel).
inline bool Cancelled(const SearchState& state)
{
    return state.Cancel && state.Cancel->load(std::memory_order_relaxed);
}

// Loaded, or for a search given up ReadError with errno ECANCELED.
inline LoadStatus CancelledStatus(const SearchState& state)
{
    if (!Cancelled(state))
        return LoadStatus::Loaded;
    errno = ECANCELED;
    return LoadStatus::ReadError;
}

// Whether shorter text k (1 or 2) is searched: nothing was found with the
// longer ones, and it is another text.
inline bool TryShorter(const FallbackTexts& texts, std::size_t k, std::int64_t foundSoFar)
{
    return foundSoFar == 0 && texts[k] != texts[k - 1];
}

// A single pass in prefix mode; in regular mode further passes with the
// fallback's shorter texts, by the rule above.
template <class RunPass>
void RunSearchRounds(SearchState& state, TextEncoding encoding, RunPass&& runPass)
{
    state.HitCount = 0;
    state.Encoding = encoding;
    if (state.PrefixMode != 0) {
        runPass(Pass(state.SearchText, true, encoding, state.Folds));
        return;
    }
    const FallbackTexts texts = FallbackTextsOf(state.SearchText, encoding, state.FallbackSteps);
    runPass(Pass(texts[0], false, encoding, state.Folds));
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        if (!TryShorter(texts, k, state.HitCount) || Cancelled(state))
            continue;
        state.SearchText = texts[k];
        runPass(Pass(state.SearchText, false, encoding, state.Folds));
    }
}

// The rule over several glossaries: round k lets each glossary's search
// take k shorter texts (SearchState::FallbackSteps), and is run only when
// no glossary found anything in the rounds before, so that no glossary's
// loose hits stand beside another's exact ones. runRound searches them all
// and returns the hits it handed on. Without inStep (prefix search, a
// single glossary, input that cannot be read twice) each glossary takes
// all its steps in one round. With a base-form round (runBase, for input
// that can be read again), the text in its base form is tried after the
// text itself has found nothing and before any shorter text.
template <class RunRound, class RunBase>
void RunGlossaryRounds(SearchState& state, bool inStep, RunRound&& runRound, RunBase* runBase)
{
    int steps = inStep ? 0 : 2;
    if (runBase) {
        state.FallbackSteps = 0;
        if (runRound() > 0 || Cancelled(state) || (*runBase)() > 0 || Cancelled(state)) {
            state.FallbackSteps = 2;
            return;
        }
        steps = inStep ? 1 : 2;
    }
    for (; steps <= 2; ++steps) {
        state.FallbackSteps = steps;
        if (runRound() > 0 || Cancelled(state))
            break;
    }
    state.FallbackSteps = 2;
}

} // namespace glossik::detail
