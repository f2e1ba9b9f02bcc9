#pragma once
// The two languages the window reads a TBX glossary in: the pair a person
// chose for it, else Japanese with English where the file has both, else
// the file's own language with the first other, as the companion reads it.
// A file's languages are gathered once for its unchanged state, on the
// search thread (or the dialog's own), never on the GUI thread.

#include <QString>
#include <QStringList>

#include <atomic>
#include <string>

namespace glossik::formats {

struct TbxPair {
    std::string first, second; // empty when the file names no two languages
    // A chosen pair the file does not hold: the search finds nothing, and
    // the window says why instead of "not found".
    bool missing = false;
    // "ja → en", for a row's tooltip; empty without a pair.
    QString Shown() const;
};

// open: the name to open; chosen: "A,B", empty for none. A raised cancel
// ends the gathering of the file's languages (then nothing is kept).
TbxPair PairFor(const std::string& open, const QString& chosen,
                const std::atomic<bool>* cancel = nullptr);

// The languages the file's sections name, first seen first; empty for a
// file that cannot be read (error says why).
QStringList LanguagesOf(const std::string& open, QString* error = nullptr);

} // namespace glossik::formats
