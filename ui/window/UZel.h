#pragma once
// The window's shared state, in one place with one owner: the start-up
// routine makes one for the run, a test makes a fresh one for each window.

#include "GlossaryList.h"
#include "GlossarySearch.h"
#include "glossik/TermSearch.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace glossik::ui {

class TFZel;

// SearchText, PrefixMode and HitCount come from SearchState.
struct UZel : SearchState {
    QString TermFileName;
    QString TermFolder;    // where TermFileName was picked from, if known
    QStringList MoreFiles; // further glossaries, full names, in the order picked
    // Where the last search's hits came from, as the search ended: the
    // status and the rows' tooltips (the comments are the grid's).
    std::vector<formats::GlossaryOutcome> Sources;
    TermTable Terms; // LeftFields, RightFields, EntryCount
    TFZel* FZel = nullptr;
    // Search as you type (INC): a typed character searches after a pause.
    int32_t TypeSearch = 0;
    bool TypeSearchStored = false; // the settings file had the key
    // The detail line under the grid (DET): the selected row's glossary and
    // comment, shown without the pointer.
    int32_t DetailLine = 0;
    bool DetailLineStored = false;
    // The folds (SearchState::Folds) come from FOLD; a file without it stays
    // without it until one is turned on.
    bool FoldsStored = false;
    // Inflected forms tried when the text finds nothing (BASE): off, as a
    // file without the key has it.
    int32_t BaseForms = 0;
    bool BaseFormsStored = false;
    // LIST (GlossaryList.h): the order and the glossaries off, once one was
    // turned off; none before, and FILE then MORE are the list.
    std::optional<QString> GlossaryList;
    // The window above the others (ONTOP).
    int32_t OnTop = 0;
    bool OnTopStored = false;

    // The glossaries in search order, on and off.
    QList<ListedGlossary> Listed() const
    {
        return ListFromKeys(TermFileName, MoreFiles, GlossaryList.value_or(QString()));
    }
    // Terms in a text (文): Enter lists the glossary terms that occur in the
    // box's text. Not stored: the window starts in PrefixMode's mode.
    bool InText = false;

    int32_t EntryCount() const { return Terms.EntryCount(); }
};

} // namespace glossik::ui
