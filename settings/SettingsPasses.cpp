#include "SettingsPasses.h"

#include "RegIniFile.h"

#include <limits>

namespace glossik {

namespace {

const QString KeyPath = QStringLiteral("mivo\\glossik");
const QString Section = QStringLiteral("SECTION1");

bool Stored(const RegIniFile& store, const QString& name)
{
    const QString absent = QStringLiteral("\x01");
    try {
        return store.ReadString(Section, name, absent) != absent;
    } catch (const ERegistryException&) {
        return true; // something is there, if not text: overwrite it
    }
}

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
    const int detailLine = store.ReadInteger(Section, QStringLiteral("DET"), kAbsent);
    settings.DetailLineStored = detailLine != kAbsent;
    settings.DetailLine = settings.DetailLineStored ? detailLine : 0;
    settings.FoldsStored = Stored(store, QStringLiteral("FOLD"));
    settings.Folds = store.ReadString(Section, QStringLiteral("FOLD"), QString());
    const int onTop = store.ReadInteger(Section, QStringLiteral("ONTOP"), kAbsent);
    settings.OnTopStored = onTop != kAbsent;
    settings.OnTop = settings.OnTopStored ? onTop : 0;
    const int baseForms = store.ReadInteger(Section, QStringLiteral("BASE"), kAbsent);
    settings.BaseFormsStored = baseForms != kAbsent;
    settings.BaseForms = settings.BaseFormsStored ? baseForms : 0;
}

void ReadPlaces(GlossaryPlaces& places)
{
    const RegIniFile store(KeyPath);
    places.TermFolder = store.ReadString(Section, QStringLiteral("DIR"), QString());
    places.MoreFiles = store.ReadString(Section, QStringLiteral("MORE"), QString())
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (Stored(store, QStringLiteral("LIST")))
        places.List = store.ReadString(Section, QStringLiteral("LIST"), QString());
}

void WritePass(const QString& termFileName, int top, int left, int prefixMode,
               const GlossaryPlaces& places, std::optional<int> typeSearch,
               std::optional<int> detailLine, std::optional<QString> folds,
               std::optional<int> onTop, std::optional<int> baseForms)
{
    RegIniFile store(KeyPath);
    QList<RegIniFile::NamedText> values{{QStringLiteral("FILE"), termFileName},
                                        {QStringLiteral("TOP"), QString::number(top)},
                                        {QStringLiteral("LEF"), QString::number(left)},
                                        {QStringLiteral("NOR"), QString::number(prefixMode)}};
    if (typeSearch)
        values.append({QStringLiteral("INC"), QString::number(*typeSearch)});
    if (detailLine)
        values.append({QStringLiteral("DET"), QString::number(*detailLine)});
    if (folds)
        values.append({QStringLiteral("FOLD"), *folds});
    if (onTop)
        values.append({QStringLiteral("ONTOP"), QString::number(*onTop)});
    if (baseForms)
        values.append({QStringLiteral("BASE"), QString::number(*baseForms)});
    // The glossaries' places only when there are any, or to empty the ones
    // stored before: a window that never picked a file leaves the four values
    // older readers know, and nothing else.
    const auto place = [&](const QString& name, const QString& text) {
        if (!text.isEmpty() || Stored(store, name))
            values.append({name, text});
    };
    place(QStringLiteral("DIR"), places.TermFolder);
    place(QStringLiteral("MORE"), places.MoreFiles.join(QLatin1Char('\n')));
    if (places.List)
        values.append({QStringLiteral("LIST"), *places.List});
    store.WriteStrings(Section, values);
}

} // namespace glossik
