#pragma once
// What the command line asks of the window: nothing (open it as always), a
// text to look up, the text of the primary selection or the clipboard, or
// glossaries to search from now on (--open, as a file manager hands them).
// Qt's own options are recognised and left for QApplication, so that they
// are never taken for the text.

#include <QDir>
#include <QString>
#include <QStringList>

namespace glossik::ui {

struct CommandLine {
    enum class Source { None, Text, Selection, Clipboard, Open };
    Source source = Source::None;
    QString text;      // with Source::Text
    QStringList files; // with Source::Open: full names, in the order given
    // --in-text: the terms of the text (or the selection, or the
    // clipboard) are listed, in the window's terms-in-a-text mode.
    bool inText = false;
    bool help = false;
    bool version = false;
    QString error;          // bad usage, for the message; empty when fine
    QString displayOption;  // Qt's -display value, which names the display
    QString platformOption; // Qt's -platform value
};

// Reads the arguments after the program's name, as given (Qt's options still
// in); --open's relative names are named from currentFolder.
CommandLine ParseCommandLine(const QStringList& arguments,
                             const QString& currentFolder = QDir::currentPath());

// The text of --help.
QString Usage();

// Exit statuses of the command besides the window's own.
constexpr int kExitBadUsage = 2;
constexpr int kExitNotAnswered = 1;

} // namespace glossik::ui
