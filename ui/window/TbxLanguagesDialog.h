#pragma once
// "TBX languages…": the pair of languages one TBX glossary in use is read
// in, chosen from the languages its sections name (gathered off the GUI
// thread), or left to the window's rule (Japanese with English where the
// file has both, else the file's own language with the first other).

#include "GlossarySearch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace glossik::ui {

struct TbxGlossary {
    QString key;  // its full name, as the settings keep it
    QString open; // the name to open
    QString pair; // "A,B" as chosen so far, empty for the window's rule
};

struct TbxLanguageAnswer {
    QString key;
    QString pair; // empty: the window's rule again
};

// nullopt when cancelled; glossaries: the TBX ones in use, at least one.
std::optional<TbxLanguageAnswer> AskForTbxLanguages(QWidget* parent,
                                                    const std::vector<TbxGlossary>& glossaries);

// Tests answer the dialog without showing it.
using TbxLanguageTestAnswer =
    std::function<std::optional<TbxLanguageAnswer>(const std::vector<TbxGlossary>&)>;
void SetTbxLanguageTestAnswer(TbxLanguageTestAnswer answer);

// The name a glossary's choice is kept under: its full name as found.
QString TbxGlossaryKey(const formats::GlossaryRef& glossary);

} // namespace glossik::ui
