#pragma once
// The two uses of the settings store: one read pass while the main window is
// being created, one write pass when it closes. Each pass opens its own
// RegIniFile and lets any ERegistryException reach the caller.

#include <QString>
#include <QStringList>

#include <optional>

namespace glossik {

// The values remembered between runs.
struct StoredSettings {
    QString TermFileName;
    int Top = 0;
    int Left = 0;
    int PrefixMode = 0;
    // Search as you type (INC): 0 searches at Enter only, as a file without
    // the key does. Stored: the file had the key.
    int TypeSearch = 0;
    bool TypeSearchStored = false;
    // The detail line under the grid (DET): 0 hidden, as a file without the
    // key has it.
    int DetailLine = 0;
    bool DetailLineStored = false;
    // The folds taken (FOLD), as "kana width"; empty, as a file without the
    // key reads, for none. Stored: the file had the key.
    QString Folds = {};
    bool FoldsStored = false;
    // The window kept above the others (ONTOP): 0 not, as a file without
    // the key has it.
    int OnTop = 0;
    bool OnTopStored = false;
    // Inflected forms (BASE): 0 off, as a file without the key has it.
    int BaseForms = 0;
    bool BaseFormsStored = false;
};

// Where the glossaries live: "FILE" keeps the bare name of the first, as
// before; "DIR" the folder it was picked from, where a start from another
// folder looks for it; "MORE" the full names of any further glossaries, one
// a line. Older settings files have neither, and older readers ignore them.
// "LIST" the order with the glossaries turned off (GlossaryList.h); absent
// until one is.
struct GlossaryPlaces {
    QString TermFolder;
    QStringList MoreFiles;
    std::optional<QString> List = std::nullopt;
};

// Reads FILE, TOP, LEF, NOR, INC, DET, FOLD, ONTOP and BASE in that order,
// storing each into `settings` as soon as it is read: when a read throws,
// the values before it are kept and the later ones keep what the caller put
// there. When something other than a regular file stands in the store's
// place, all four take their defaults and the read of FILE throws.
void ReadPass(StoredSettings& settings);
// Reads DIR, MORE and LIST, after the read pass; missing ones are empty.
void ReadPlaces(GlossaryPlaces& places);

// Writes FILE, TOP, LEF, NOR, DIR and MORE, INC when typeSearch is given,
// DET when detailLine is, FOLD when folds is, ONTOP when onTop is, BASE
// when baseForms is and LIST when places has one, in one replacement of the
// file under the store's lock: when two windows close at once, the file ends
// with one window's values, never some of each. A pass that fails writes
// none of them, and its message says why.
void WritePass(const QString& termFileName, int top, int left, int prefixMode,
               const GlossaryPlaces& places = {}, std::optional<int> typeSearch = std::nullopt,
               std::optional<int> detailLine = std::nullopt,
               std::optional<QString> folds = std::nullopt, std::optional<int> onTop = std::nullopt,
               std::optional<int> baseForms = std::nullopt);

} // namespace glossik
