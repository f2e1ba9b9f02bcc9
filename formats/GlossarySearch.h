#pragma once
// The window's side of the one search over its glossaries
// (glossik/GlossarySearch.h): each is found by the folder rule
// (GlossaryPlace), and the outcomes come back
// with the names the window shows. Qt Core only, no widgets.

#include "glossik/GlossarySearch.h"

#include <QString>

#include <vector>

namespace glossik::formats {

using glossik::GlossaryHit;
using glossik::GlossaryHitSink;
using glossik::HitOrigin;

struct GlossaryRef {
    QString name;   // as stored: a bare name, or a full one
    QString folder; // the folder it was picked from, if known
};

struct GlossaryOutcome {
    QString name;  // as stored
    QString shown; // the full path tried
    LoadStatus status = LoadStatus::Loaded;
    int error = 0;  // errno for CannotOpen and a read error
    QString reason; // what a TBX reader found wrong
    TextEncoding encoding = TextEncoding::Cp932;
    int64_t firstRow = 0;
    int64_t hits = 0;
    bool byBaseForm = false; // found by the text's base form
};

// textFor must set state.SearchText from the typed text for the encoding it
// is given. Term files go through terms; hits come as places where they
// have one. The rest as glossik::SearchGlossaries.
std::vector<GlossaryOutcome> SearchGlossaries(const std::vector<GlossaryRef>& glossaries,
                                              TermTable& terms, SearchState& state,
                                              SearchTextHook textFor, GlossaryHitSink hit,
                                              const BaseFormText* baseForm = nullptr);

} // namespace glossik::formats
