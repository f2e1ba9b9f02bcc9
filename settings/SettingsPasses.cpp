#include "SettingsPasses.h"

#include "RegIniFile.h"

#include <limits>

namespace glossik {

namespace {

const QString KeyPath = QStringLiteral("mivo\\glossik");
const QString Section = QStringLiteral("SECTION1");

} // namespace

void ReadPass(StoredSettings& settings)
{
    const RegIniFile store(KeyPath);
    // Nothing can be read from a FIFO, device or folder at the file's place:
    // every value takes its default, and the first read says what is wrong.
    if (store.BlockedByOtherThanFile())
        settings = StoredSettings{QStringLiteral("word.txt"), 0, 0, 0};
    settings.TermFileName =
        store.ReadString(Section, QStringLiteral("FILE"), QStringLiteral("word.txt"));
    settings.Top = store.ReadInteger(Section, QStringLiteral("TOP"), 0);
    settings.Left = store.ReadInteger(Section, QStringLiteral("LEF"), 0);
    settings.PrefixMode = store.ReadInteger(Section, QStringLiteral("NOR"), 0);
    // No value reads as the lowest integer, which no window writes.
    constexpr int kAbsent = std::numeric_limits<int>::min();
    const int typeSearch = store.ReadInteger(Section, QStringLiteral("INC"), kAbsent);
    settings.TypeSearchStored = typeSearch != kAbsent;
    settings.TypeSearch = settings.TypeSearchStored ? typeSearch : 0;
}

void WritePass(const QString& termFileName, int top, int left, int prefixMode,
               std::optional<int> typeSearch)
{
    RegIniFile store(KeyPath);
    QList<RegIniFile::NamedText> values{{QStringLiteral("FILE"), termFileName},
                                        {QStringLiteral("TOP"), QString::number(top)},
                                        {QStringLiteral("LEF"), QString::number(left)},
                                        {QStringLiteral("NOR"), QString::number(prefixMode)}};
    if (typeSearch)
        values.append({QStringLiteral("INC"), QString::number(*typeSearch)});
    store.WriteStrings(Section, values);
}

} // namespace glossik
