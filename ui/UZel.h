#pragma once
// The window's shared state, in one place with one owner: the start-up
// routine makes one for the run, a test makes a fresh one for each window.

#include "glossik/TermSearch.h"

#include <QString>

namespace glossik::ui {

class TFZel;

// SearchText, PrefixMode and HitCount come from SearchState.
struct UZel : SearchState {
    QString TermFileName;
    TermTable Terms; // LeftFields, RightFields, EntryCount
    TFZel* FZel = nullptr;

    int32_t EntryCount() const { return Terms.EntryCount(); }
};

} // namespace glossik::ui
