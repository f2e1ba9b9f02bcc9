#pragma once
// The glossaries in use, in search order, each on or off, and how the
// settings keep them. FILE (with DIR) and MORE name the glossaries searched,
// as they always did, so an older window searches exactly those that are
// on. LIST holds the rest, the order with the glossaries turned off among
// them, and is written only once one is off: a file without it reads as
// FILE then MORE, all on.

#include <QList>
#include <QString>
#include <QStringList>

namespace glossik {

struct ListedGlossary {
    // As FILE or MORE holds it: the first that is on by FILE's name (a
    // bare one, after a pick), the others by their full names.
    QString name;
    bool on = true;
    bool operator==(const ListedGlossary&) const = default;
};

// The list the keys give. LIST counts only when the glossaries it has on
// are FILE and then MORE, as it wrote them; when an older window has
// changed those since, they are the list, and LIST's glossaries that were
// off follow them, still off. An empty FILE names no glossary.
QList<ListedGlossary> ListFromKeys(const QString& file, const QStringList& more,
                                   const QString& list);

// LIST's text: a line a glossary, "1" or "0", a tab, its name.
QString ListText(const QList<ListedGlossary>& glossaries);

// Whether the list says what FILE and MORE cannot: a glossary off.
bool NeedsList(const QList<ListedGlossary>& glossaries);

// The names FILE then MORE give: those on, in order.
QStringList NamesInUse(const QList<ListedGlossary>& glossaries);

} // namespace glossik
