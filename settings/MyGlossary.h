#pragma once
// The person's own glossary: a tab-separated file (SOURCE<TAB>TARGET, and
// <TAB>COMMENT when there is one, UTF-8) that "Add a term" appends to, by
// default $XDG_DATA_HOME/glossik/my-glossary.tsv, made on first use.
//
// A line is only ever appended, under a lock beside the file, in one write
// that is synced; a write cut short (a full disk) is taken back to the
// file's length before it, so no half line stays and no earlier line is
// touched. A file whose last line has no line break gets one first. Only a
// regular file is written: a FIFO, a device or a folder in its place is
// reported, and opening it never waits.

#include "FileFault.h"

#include <QString>

#include <optional>

namespace glossik {

struct TermLine {
    QString source;
    QString target;
    QString comment;
};

// $XDG_DATA_HOME/glossik/my-glossary.tsv, with ~/.local/share when it is
// unset or not absolute; empty when there is no home.
QString MyGlossaryPath();

// A field as it can stand in a line: tabs and line breaks become blanks,
// and the blanks around it go.
QString TermField(const QString& text);

// Appends the line; says why when it could not. An empty source or target
// is not a term and writes nothing.
std::optional<FileFault> AppendTerm(const QString& path, const TermLine& term);

} // namespace glossik
