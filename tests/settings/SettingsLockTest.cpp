// Two windows closing at once, and what can stand in the way of the lock
// that keeps their writes apart: a window killed while holding it, one that
// hangs while holding it, something other than a file at the lock's place.

#include "SettingsLock.h"
#include "RegIniFile.h"
#include "SettingsPasses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glossik::test {
namespace {

class SettingsLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.path());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return home_.path() + "/mivo"; }
    QString ini() const { return folder() + "/glossik.ini"; }
    QString lockFile() const { return SettingsLock::LockPath(ini()); }

    QByteArray contents() const
    {
        QFile file(ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QStringList entries() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                        QDir::System);
    }

    // A child that holds the lock until it is killed; returns its pid once
    // the lock is held.
    pid_t holdLockInChild()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const SettingsLock lock(ini());
            const char held = lock.Held() ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        const bool ok = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
        if (!ok && child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return -1;
        }
        return child;
    }

    QTemporaryDir home_;
};

QString thrownMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.message();
    }
    return QStringLiteral("<nothing thrown>");
}

// Two windows share one settings file; one was moved to 100,100, the other
// to 600,600 and put in prefix mode. Both close at the same moment.
TEST_F(SettingsLockTest, TwoWindowsClosingAtOnceLeaveOneWholeSet)
{
    const QByteArray first = "[SECTION1]\nFILE=first.txt\nLEF=100\nNOR=0\nTOP=100\n";
    const QByteArray second = "[SECTION1]\nFILE=second.txt\nLEF=600\nNOR=1\nTOP=600\n";
    int firsts = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(ini());
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t windows[2];
        for (int w = 0; w < 2; ++w) {
            windows[w] = ::fork();
            ASSERT_GE(windows[w], 0);
            if (windows[w] == 0) {
                ::close(go[1]);
                char byte;
                // Both start when the pipe closes: as near the same moment
                // as two processes get.
                [[maybe_unused]] const ssize_t n = ::read(go[0], &byte, 1);
                try {
                    if (w == 0)
                        WritePass("first.txt", 100, 100, 0);
                    else
                        WritePass("second.txt", 600, 600, 1);
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t window : windows) {
            int status = 0;
            ::waitpid(window, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
        }
        const QByteArray stored = contents();
        EXPECT_TRUE(stored == first || stored == second) << stored.toStdString();
        firsts += stored == first;
        EXPECT_EQ(entries(), QStringList("glossik.ini"));
    }
    std::printf("[          ] the first window's set was left in %d of 20 rounds\n", firsts);
}

// Advisory locks die with their holder: the lock file a killed window
// leaves behind costs the next window nothing.
TEST_F(SettingsLockTest, LockFileOfAKilledWindowDoesNotBlock)
{
    const pid_t holder = holdLockInChild();
    ASSERT_GT(holder, 0);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(QFile::exists(lockFile())) << "the killed holder left no lock file to test with";

    // A write that waited on the lock would fail after its wait, saying so.
    EXPECT_EQ(thrownMessage([] { WritePass("after.txt", 1, 2, 3); }), "<nothing thrown>");
    EXPECT_EQ(contents(), "[SECTION1]\nFILE=after.txt\nLEF=2\nNOR=3\nTOP=1\n");
    EXPECT_EQ(entries(), QStringList("glossik.ini"));
}

// A window that hangs while it holds the lock (on a settings folder whose
// network mount stopped answering, say) keeps others waiting for a while,
// not for ever, and they say why.
TEST_F(SettingsLockTest, LiveHolderMakesTheCloseFailWithItsReasonInTime)
{
    const pid_t holder = holdLockInChild();
    ASSERT_GT(holder, 0);
    QElapsedTimer clock;
    clock.start();
    const QString message = thrownMessage([] { WritePass("late.txt", 1, 2, 3); });
    const qint64 waited = clock.elapsed();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(message, "'FILE' の設定に失敗しました\n" + lockFile() +
                           ": ほかのウィンドウが設定を書き込み中です");
    EXPECT_GE(waited, 4500);
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(contents(), "<none>");
    // Once the holder is gone, the next close writes.
    EXPECT_EQ(thrownMessage([] { WritePass("late.txt", 1, 2, 3); }), "<nothing thrown>");
}

// Something planted where the lock file belongs is neither followed nor
// waited on: the write fails at once and names it.
TEST_F(SettingsLockTest, OtherThanAFileAtTheLockIsNamedWithoutBlocking)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& lock, const QString& home)> make;
    };
    const Case cases[] = {
        {"Fifo",
         [](const QString& lock, const QString&) {
             return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0;
         }},
        {"Folder", [](const QString& lock, const QString&) { return QDir().mkpath(lock); }},
        {"LinkElsewhere",
         [](const QString& lock, const QString& home) {
             return QFile::link(home + "/elsewhere", lock);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(lockFile(), home_.path()));
        ::alarm(20); // a blocking open would end the test program here
        // A write that waited on it as on a live lock would give that
        // message instead.
        const QString message = thrownMessage([] { WritePass("x.txt", 1, 2, 3); });
        ::alarm(0);
        EXPECT_EQ(message,
                  "'FILE' の設定に失敗しました\n" + lockFile() + ": 通常のファイルではありません");
        EXPECT_FALSE(QFile::exists(home_.path() + "/elsewhere"));
        EXPECT_EQ(contents(), "<none>");
        QFile::remove(lockFile());
        QDir(lockFile()).removeRecursively();
    }
}

} // namespace
} // namespace glossik::test
