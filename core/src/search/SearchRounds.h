#pragma once
// The passes of one search over entries held whole: a single pass in prefix
// mode; in regular mode further passes with the fallback's shorter texts,
// only while nothing was found. The term table and the entry table of other
// glossary forms both run their searches through it.

#include "glossik/TermSearch.h"
#include "match/SearchPass.h"
#include "text/TextRules.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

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

template <class RunPass>
void RunSearchRounds(SearchState& state, TextEncoding encoding, RunPass&& runPass)
{
    state.HitCount = 0;
    state.Encoding = encoding;
    if (state.PrefixMode != 0) {
        runPass(Pass(state.SearchText, true, encoding));
        return;
    }
    const FallbackTexts texts = FallbackTextsOf(state.SearchText, encoding, state.FallbackSteps);
    runPass(Pass(texts[0], false, encoding));
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        if (state.HitCount != 0 || texts[k] == texts[k - 1] || Cancelled(state))
            continue;
        state.SearchText = texts[k];
        runPass(Pass(state.SearchText, false, encoding));
    }
}

} // namespace glossik::detail
