#pragma once
// The window's side of a glossary's facts (glossik/GlossaryFacts.h): found
// by the folder rule as a search finds it, a TBX file declared Shift_JIS
// read as the search reads it. It reads the whole file: never on the
// window's thread.

#include "glossik/GlossaryFacts.h"

#include <QString>

#include <atomic>

namespace glossik::formats {

struct PlacedFacts {
    QString shown; // the full path looked at
    glossik::GlossaryFacts facts;
};

// name and folder as a GlossaryRef holds them.
PlacedFacts FactsOf(const QString& name, const QString& folder,
                    const std::atomic<bool>* cancel = nullptr);

} // namespace glossik::formats
