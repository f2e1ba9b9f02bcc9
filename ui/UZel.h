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
    // Search as you type (INC): a typed character searches after a pause.
    int32_t TypeSearch = 0;
    bool TypeSearchStored = false; // the settings file had the key

    int32_t EntryCount() const { return Terms.EntryCount(); }
};

} // namespace glossik::ui
