/*
 * Locates a glossary by name and folder and reads its facts there, lending the TBX reader the code
 * page 932 decoder.
 */
#include "GlossaryFacts.h"

#include "GlossaryPlace.h"

#include "glossik/Cp932Encoding.h"

namespace glossik::formats {

PlacedFacts FactsOf(const QString& name, const QString& folder, const std::atomic<bool>* cancel)
{
    const GlossaryPlace place = PlaceOf(name, folder);
    PlacedFacts placed;
    // Without a path to show, the name stands in.
    placed.shown = place.shown.isEmpty() ? name : place.shown;
    TbxOptions tbx;
    tbx.cp932 = &encoding::DecodeAt;
    placed.facts = ReadGlossaryFacts(CoreName(place.open), tbx, cancel);
    return placed;
}

} // namespace glossik::formats
