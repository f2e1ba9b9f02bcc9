// The folder rule: a bare name is looked for in the working folder, then in
// the folder it was picked from; a message names the full path tried.

#include "GlossaryPlace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glossik::formats {
namespace {

struct WorkingFolder {
    explicit WorkingFolder(const QString& path) : before(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~WorkingFolder() { QDir::setCurrent(before); }
    QString before;
};

TEST(GlossaryPlace, Cases)
{
    QTemporaryDir picked, started, other;
    for (const QString& path :
         {picked.filePath("g.tsv"), started.filePath("here.txt"), started.filePath("g.tsv")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::remove(started.filePath("g.tsv"));
    const WorkingFolder cwd(started.path());
    struct Case {
        QString name, folder;
        QString open, shown;
        bool found;
    };
    const Case cases[] = {
        // picked in one folder, started from another: found where picked
        {"g.tsv", picked.path(), picked.filePath("g.tsv"), picked.filePath("g.tsv"), true},
        // the working folder comes first, and the name is opened as given
        {"here.txt", picked.path(), "here.txt", started.filePath("here.txt"), true},
        // nowhere: the picked folder's path is the one named
        {"gone.txt", other.path(), other.filePath("gone.txt"), other.filePath("gone.txt"), false},
        // never picked: the working folder's
        {"word.txt", "", "word.txt", started.filePath("word.txt"), false},
        // a full name stays itself
        {picked.filePath("g.tsv"), other.path(), picked.filePath("g.tsv"), picked.filePath("g.tsv"),
         true},
    };
    for (const Case& c : cases) {
        const GlossaryPlace place = PlaceOf(c.name, c.folder);
        EXPECT_EQ(place.open, c.open) << c.name.toStdString();
        EXPECT_EQ(place.shown, c.shown) << c.name.toStdString();
        EXPECT_EQ(place.found, c.found) << c.name.toStdString();
    }
}

} // namespace
} // namespace glossik::formats
