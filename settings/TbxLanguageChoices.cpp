/*
 * Keeps the pairs of all glossaries in one settings string: reading splits it into a map, and
 * writing reads it afresh, changes one entry and puts the whole map back. Both go through Parse,
 * so a line it passes over is gone from the store after the next write. A pair is joined by a
 * comma in memory and by a blank in the store.
 */
#include "TbxLanguageChoices.h"

#include "RegIniFile.h"

#include <QStringList>

namespace glossik {
namespace {

const QString KeyPath = QStringLiteral("mivo\\glossik");
const QString Section = QStringLiteral("SECTION1");
const QString Key = QStringLiteral("TBXL");

QMap<QString, QString> Parse(const QString& text)
{
    QMap<QString, QString> choices;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        // A tab at 0 would leave an empty name, and -1 means there is no tab.
        if (tab <= 0)
            continue;
        const QStringList both = line.mid(tab + 1).split(QLatin1Char(' '));
        // "ja en" becomes "ja,en"; "ja" gives one part and "ja", two blanks, "en" gives three, so
        // both are passed over.
        if (both.size() != 2 || both[0].isEmpty() || both[1].isEmpty() ||
            both[0].contains(QLatin1Char(',')) || both[1].contains(QLatin1Char(',')))
            continue;
        choices.insert(line.left(tab), both.join(QLatin1Char(',')));
    }
    return choices;
}

} // namespace

bool KeepableTbxGlossaryName(const QString& glossary)
{
    return !glossary.isEmpty() && !glossary.contains(QLatin1Char('\t')) &&
           !glossary.contains(QLatin1Char('\n')) && !glossary.contains(QLatin1Char('\r'));
}

QMap<QString, QString> ReadTbxLanguageChoices()
{
    const RegIniFile store(KeyPath);
    return Parse(store.ReadString(Section, Key, QString()));
}

void WriteTbxLanguageChoice(const QString& glossary, const QString& pair)
{
    if (!KeepableTbxGlossaryName(glossary))
        return;
    RegIniFile store(KeyPath);
    QMap<QString, QString> choices = Parse(store.ReadString(Section, Key, QString()));
    if (pair.isEmpty())
        choices.remove(glossary);
    else
        choices.insert(glossary, pair);
    QStringList lines;
    for (auto it = choices.cbegin(); it != choices.cend(); ++it)
        lines << it.key() + QLatin1Char('\t') +
                     QString(it.value()).replace(QLatin1Char(','), QLatin1Char(' '));
    store.WriteString(Section, Key, lines.join(QLatin1Char('\n')));
}

} // namespace glossik
