#pragma once
// The window's shared state, in one place with one owner: the start-up
// routine makes one for the run, a test makes a fresh one for each window.

#include "GlossarySearch.h"
#include "glossik/TermSearch.h"

#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>
#include <vector>

namespace glossik::ui {

class TFZel;

// SearchText, PrefixMode and HitCount come from SearchState.
struct UZel : SearchState {
    QString TermFileName;
    QString TermFolder;    // where TermFileName was picked from, if known
    QStringList MoreFiles; // further glossaries, full names, in the order picked
    // Where the last search's hits came from, and the comments of those that
    // have one, by row: the rows' tooltips.
    std::vector<formats::GlossaryOutcome> Sources;
    std::unordered_map<int64_t, std::string> HitComments;
    TermTable Terms; // LeftFields, RightFields, EntryCount
    TFZel* FZel = nullptr;

    int32_t EntryCount() const { return Terms.EntryCount(); }
};

} // namespace glossik::ui
