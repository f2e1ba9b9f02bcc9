// Where the socket lives and what it is named: never in a folder someone
// else owns or may write, never shared between users or displays.

#include "handover/HandOverPlace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace glossik::ui {
namespace {

// The result answers from the given map alone and gives an empty QByteArray for a name not in it,
// so the settings of the session that runs the tests never reach the code under test.
Environment With(std::map<std::string, QByteArray> values)
{
    // The map is captured by value because the returned look-up outlives the parameter.
    return [values](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? QByteArray() : it->second;
    };
}

TEST(HandOverPlace, TheDisplayNamesTheSocket)
{
    // The key drops the screen number and a "unix" host but keeps other hosts: "unix:1.2" gives
    // ":1", while "localhost:10.0" gives "localhost:10". Slashes turn into underscores, so a
    // display name cannot lead the path out of its folder. With both displays set, DISPLAY wins
    // unless the platform names wayland first. A platform without a display of its own, such as
    // "offscreen", is itself the key, and the option outranks the variable.
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* option;
        const char* key;
    } cases[] = {
        {":0", "", "", "", ":0"},
        {":0.0", "", "", "", ":0"},
        {"unix:1.2", "", "", "", ":1"},
        {"localhost:10.0", "", "", "", "localhost:10"},
        {":0", "wayland-0", "xcb;wayland", "", ":0"},
        {"", "wayland-1", "", "", "wayland-1"},
        {":0", "wayland-1", "wayland", "", "wayland-1"},
        {":0", "", "offscreen", "", "offscreen"},
        {":0", "", "", "offscreen", "offscreen"},
        {"../../etc/x", "", "", "", ".._.._etc_x"},
        {"", "", "", "", ""},
        {"", "", "xcb", "", ""},
    };
    for (const auto& c : cases) {
        // All three variables are set in each row, even to an empty text, so empty has to count as
        // not set: the row with an empty DISPLAY and "wayland-1" must give "wayland-1".
        const Environment env = With({{"DISPLAY", c.display},
                                      {"WAYLAND_DISPLAY", c.wayland},
                                      {"QT_QPA_PLATFORM", c.platform}});
        EXPECT_EQ(DisplayKey({}, QString::fromLatin1(c.option), env), QString::fromLatin1(c.key))
            << c.display << " " << c.wayland << " " << c.platform << " " << c.option;
    }
    EXPECT_EQ(DisplayKey(QStringLiteral(":7"), {}, With({{"DISPLAY", ":0"}})), QStringLiteral(":7"))
        << "-display wins over DISPLAY";
}

class PlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        runtime_ = root_.filePath(QStringLiteral("runtime"));
        temp_ = root_.filePath(QStringLiteral("tmp"));
        // mkpath leaves the mode to the umask, so runtime_ is then set to 0700 explicitly; with
        // 0755 the look-up would pass it over and use the fallback under temp_.
        ASSERT_TRUE(QDir().mkpath(runtime_));
        ASSERT_TRUE(QDir().mkpath(temp_));
        ::chmod(QFile::encodeName(runtime_).constData(), 0700);
    }
    // Looks a place up with all folders below root_. Without withCache neither XDG_CACHE_HOME nor
    // HOME is in the environment, which leaves only the runtime folder and the fallback under
    // temp_.
    HandOverPlace Find(uid_t uid, const QString& display = QStringLiteral(":0"),
                       bool withCache = false)
    {
        std::map<std::string, QByteArray> environment{
            {"XDG_RUNTIME_DIR", QFile::encodeName(runtime_)}};
        if (withCache)
            environment["XDG_CACHE_HOME"] =
                QFile::encodeName(root_.filePath(QStringLiteral("cache")));
        return FindHandOverPlace(display, uid, With(environment), temp_);
    }
    // Removes the whole tree when the fixture goes, so each test starts with an empty temp_.
    QTemporaryDir root_;
    QString runtime_;
    QString temp_;
};

TEST_F(PlaceTest, EachUserAndDisplayHasItsOwnSocket)
{
    const HandOverPlace mine = Find(::getuid());
    ASSERT_TRUE(mine.usable()) << mine.problem.toStdString();
    // User and display are both part of the name: user 1000 on ":0" gets "glossik-1000-:0".
    EXPECT_EQ(mine.socketPath, runtime_ + QStringLiteral("/glossik-%1-:0").arg(::getuid()));
    EXPECT_EQ(mine.lockPath, mine.socketPath + QStringLiteral(".lock"));
    EXPECT_NE(Find(::getuid(), QStringLiteral(":1")).socketPath, mine.socketPath);
}

TEST_F(PlaceTest, AnotherUsersOrAnOpenRuntimeFolderIsNotUsed)
{
    const QString fallback = temp_ + QStringLiteral("/glossik-%1").arg(::getuid());
    const struct {
        const char* what;
        mode_t mode;
        bool otherOwner;
    } cases[] = {
        {"a runtime folder others may enter", 0755, false},
        {"a runtime folder others may write", 0777, false},
        {"another user's runtime folder", 0700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can give a folder away with chown, so an ordinary user's run leaves this case
        // out.
        if (c.otherOwner && ::geteuid() != 0)
            continue;
        ::chmod(QFile::encodeName(runtime_).constData(), c.mode);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(runtime_).constData(), 65534, 65534), 0);
        }
        // The first round has to create the fallback, since temp_ starts empty; later rounds find
        // it in place and must accept it again.
        const HandOverPlace place = Find(::getuid());
        ASSERT_TRUE(place.usable()) << place.problem.toStdString();
        // The slash matters: without it "glossik-1000" would also match a folder named
        // "glossik-10001".
        EXPECT_TRUE(place.socketPath.startsWith(fallback + u'/')) << place.socketPath.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fallback).constData(), &st), 0);
        // The mask leaves out the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(runtime_).constData(), ::getuid(), ::getgid()), 0);
        }
    }
}

TEST_F(PlaceTest, AFallbackFolderPlantedByAnotherUserIsRefused)
{
    ::chmod(QFile::encodeName(runtime_).constData(), 0755); // so the fallback is needed
    const QString fallback = temp_ + QStringLiteral("/glossik-%1").arg(::getuid());
    const QString cached =
        root_.filePath(QStringLiteral("cache/glossik/handover-%1").arg(::getuid()));
    const QByteArray encoded = QFile::encodeName(fallback);
    // Refused without a cache folder to go to; with one, the look-ups go on
    // there, in a folder nobody else can have made.
    const auto expectRefusedThenCache = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(Find(::getuid()).usable());
        const HandOverPlace place = Find(::getuid(), QStringLiteral(":0"), true);
        ASSERT_TRUE(place.usable()) << place.problem.toStdString();
        EXPECT_EQ(place.socketPath, cached + QStringLiteral("/glossik-%1-:0").arg(::getuid()));
        QString why;
        EXPECT_TRUE(IsPrivateFolder(cached, ::getuid(), &why)) << why.toStdString();
    };
    // A folder open to all, a link to a folder elsewhere, a file; and, for
    // root, a private folder of another user.
    ASSERT_EQ(::mkdir(encoded.constData(), 0777), 0);
    ::chmod(encoded.constData(), 0777);
    expectRefusedThenCache("open to all");
    // Each planted entry has to go before the next can take its name. rmdir removes only an empty
    // folder, so this also shows that the refused folder had nothing put in it.
    ASSERT_EQ(::rmdir(encoded.constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(runtime_).constData(), encoded.constData()), 0);
    expectRefusedThenCache("a link");
    // unlink takes away the link itself; runtime_, which it points to, stays.
    ASSERT_EQ(::unlink(encoded.constData()), 0);
    {
        // The inner block closes the file before the look-ups start.
        QFile file(fallback);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    expectRefusedThenCache("a file");
    ASSERT_EQ(::unlink(encoded.constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(encoded.constData(), 0700), 0);
        ASSERT_EQ(::chown(encoded.constData(), 65534, 65534), 0);
        EXPECT_FALSE(Find(::getuid()).problem.isEmpty());
        expectRefusedThenCache("another user's private folder");
    }
}

TEST_F(PlaceTest, ASocketPathTooLongIsReportedNotCut)
{
    // On Linux a socket address holds 108 bytes of path, so 120 characters of display name are too
    // many whatever the length of the folder.
    const HandOverPlace place = Find(::getuid(), QString(120, u'x'));
    EXPECT_FALSE(place.usable());
    EXPECT_TRUE(place.problem.contains(QStringLiteral("too long")));
}

TEST_F(PlaceTest, TheLockIsExclusiveAndBounded)
{
    const QString lockPath = runtime_ + QStringLiteral("/glossik.lock");
    PlaceLock first(lockPath, 100);
    ASSERT_TRUE(first.Held());
    // Both locks are in one process, where POSIX record locks do not conflict, so that kind of
    // lock alone would not pass here.
    PlaceLock second(lockPath, 50); // gives up after its wait
    EXPECT_FALSE(second.Held());
    first.Release();
    // first and second still exist at this point: Release must free the lock without waiting for
    // the destructor, and the failed attempt must not have kept hold of anything.
    PlaceLock third(lockPath, 50);
    EXPECT_TRUE(third.Held());
    // A lock path that is a link or a folder is never opened.
    const QString link = runtime_ + QStringLiteral("/link.lock");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(lockPath).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(PlaceLock(link, 10).Held());
}

} // namespace
} // namespace glossik::ui
