#include "SettingsPasses.h"

#include "RegIniFile.h"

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
}

void WritePass(const QString& termFileName, int top, int left, int prefixMode)
{
    RegIniFile store(KeyPath);
    store.WriteStrings(Section, {{QStringLiteral("FILE"), termFileName},
                                 {QStringLiteral("TOP"), QString::number(top)},
                                 {QStringLiteral("LEF"), QString::number(left)},
                                 {QStringLiteral("NOR"), QString::number(prefixMode)}});
}

} // namespace glossik
