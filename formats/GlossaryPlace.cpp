/*
 * Turns a stored glossary name into the name to open and the full path to show, and gives the core
 * that name as bytes.
 */
#include "GlossaryPlace.h"

#include "FileNameText.h"

#include <QDir>
#include <QFileInfo>

namespace glossik::formats {

GlossaryPlace PlaceOf(const QString& name, const QString& folder)
{
    GlossaryPlace place;
    place.open = name;
    if (name.isEmpty())
        return place;
    const QFileInfo here(name);
    place.shown = here.absoluteFilePath();
    // An absolute name or an unknown folder leaves no second place to try, so open keeps the name
    // as given.
    if (NameExists(name) || here.isAbsolute() || folder.isEmpty()) {
        place.found = NameExists(name);
        return place;
    }
    const QFileInfo there(QDir(folder), name);
    place.shown = there.absoluteFilePath();
    place.open = place.shown;
    place.found = NameExists(place.open);
    return place;
}

std::string CoreName(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return NameBytes(path).toStdString();
#endif
}

} // namespace glossik::formats
