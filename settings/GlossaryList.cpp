/*
 * Turns the settings' keys into one ordered list of glossaries, each on or off, and back into
 * LIST's text. Reading parses LIST, then checks its names that are on against FILE and MORE, which
 * win when they differ.
 */
#include "GlossaryList.h"

namespace glossik {
namespace {

QList<ListedGlossary> ParseList(const QString& list)
{
    QList<ListedGlossary> glossaries;
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line this window did not write is passed over.
        if (line.size() < 3 || line.at(1) != QLatin1Char('\t') ||
            (line.at(0) != QLatin1Char('0') && line.at(0) != QLatin1Char('1')))
            continue;
        // Only the first tab separates, so "0\ta\tb" gives the name "a\tb", off.
        glossaries.append({line.mid(2), line.at(0) == QLatin1Char('1')});
    }
    return glossaries;
}

} // namespace

QStringList NamesInUse(const QList<ListedGlossary>& glossaries)
{
    QStringList names;
    for (const ListedGlossary& glossary : glossaries)
        if (glossary.on)
            names << glossary.name;
    return names;
}

QList<ListedGlossary> ListFromKeys(const QString& file, const QStringList& more,
                                   const QString& list)
{
    QStringList inUse;
    if (!file.isEmpty())
        inUse << file;
    inUse << more;
    const QList<ListedGlossary> stored = ParseList(list);
    // Order counts too. With FILE a, MORE b and LIST a on, c off, b on, both sides are a, b, so c
    // keeps its middle place. With MORE empty they differ, and the result is a on, c off.
    if (NamesInUse(stored) == inUse)
        return stored;
    QList<ListedGlossary> glossaries;
    for (const QString& name : inUse)
        glossaries.append({name, true});
    // A glossary off in LIST but now in use is already above, so it is not added twice.
    for (const ListedGlossary& glossary : stored)
        if (!glossary.on && !inUse.contains(glossary.name))
            glossaries.append(glossary);
    return glossaries;
}

QString ListText(const QList<ListedGlossary>& glossaries)
{
    QStringList lines;
    for (const ListedGlossary& glossary : glossaries)
        lines << (glossary.on ? QStringLiteral("1\t") : QStringLiteral("0\t")) + glossary.name;
    return lines.join(QLatin1Char('\n'));
}

bool NeedsList(const QList<ListedGlossary>& glossaries)
{
    for (const ListedGlossary& glossary : glossaries)
        if (!glossary.on)
            return true;
    return false;
}

} // namespace glossik
