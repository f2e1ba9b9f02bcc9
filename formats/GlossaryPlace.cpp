#include "GlossaryPlace.h"

#include <QDir>
#include <QFile>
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
    if (here.exists() || here.isAbsolute() || folder.isEmpty()) {
        place.found = here.exists();
        return place;
    }
    const QFileInfo there(QDir(folder), name);
    place.shown = there.absoluteFilePath();
    place.open = place.shown;
    place.found = there.exists();
    return place;
}

std::string CoreName(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

} // namespace glossik::formats
