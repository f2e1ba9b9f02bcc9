#pragma once
// Where a glossary named in the settings is found. A bare name is looked
// for in the working folder first, as it always was, then in the folder it
// was picked from: a window started from elsewhere (the desktop menu) still
// finds the glossary picked the day before.

#include <QString>

#include <string>

namespace glossik::formats {

struct GlossaryPlace {
    QString open;  // the name to open: as given when it is found as given
    QString shown; // the full path tried, for a message
    bool found = false;
};

// name: as stored ("FILE", or a full name); folder: where it was picked
// from, empty when unknown.
GlossaryPlace PlaceOf(const QString& name, const QString& folder);

// A name as the core takes it: the system's bytes (UTF-8 on Windows, which
// the core opens by its UTF-16 form; QFile::encodeName would give the ANSI
// code page there and lose every character outside it; elsewhere the very
// bytes the name was read from, UTF-8 or not: FileNameText.h).
std::string CoreName(const QString& path);

} // namespace glossik::formats
