#pragma once
// The language pair chosen for each TBX glossary, kept under "TBXL": one
// line a glossary, its full name, a tab, then the two languages split by a
// blank ("/work/g.tbx<TAB>ja en": an INI value with a comma reads as a list
// elsewhere). The window hands pairs about as "ja,en".
// The key is written only once a pair has been chosen, so older settings
// files stay as they are and older readers never see it. A name holding a
// tab or a line break cannot be kept there: its choice lasts for the run.

#include <QMap>
#include <QString>

namespace glossik {

// Full name → "A,B"; lines that are not a name and a pair are passed over.
QMap<QString, QString> ReadTbxLanguageChoices();

// Sets (or, with an empty pair, forgets) one glossary's pair, over what the
// store holds now, so that another window's choices are kept. Throws
// ERegistryException as RegIniFile's writes do.
void WriteTbxLanguageChoice(const QString& glossary, const QString& pair);

// Whether a name can be kept under the key.
bool KeepableTbxGlossaryName(const QString& glossary);

} // namespace glossik
