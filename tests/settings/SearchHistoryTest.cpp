// The searches remembered across starts: newest first, each once, at most
// 500; a file that cannot be trusted is never read, a write is whole or
// not at all, and two windows adding at once both keep their texts.

#include "SearchHistory.h"
#include "PrivateMounts.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace glossik::test {
namespace {

class SearchHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(state_.isValid()); }
    QString Path() const { return state_.path() + "/glossik/history"; }
    QByteArray FileBytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    void WriteRaw(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).absolutePath()));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir state_;
};

TEST_F(SearchHistoryTest, KeptAcrossAStartNewestFirstEachOnce)
{
    {
        SearchHistory history(Path());
        EXPECT_FALSE(history.Load()); // no file yet is no fault
        for (const char* text : {"表計算", "file", "ション", "file"})
            EXPECT_FALSE(history.Add(QString::fromUtf8(text)));
        EXPECT_EQ(history.Entries(), (QStringList{"file", "ション", "表計算"}));
    }
    SearchHistory next(Path());
    EXPECT_FALSE(next.Load());
    EXPECT_EQ(next.Entries(), (QStringList{"file", "ション", "表計算"}));
    EXPECT_EQ(FileBytes(), QByteArray("表計算\nション\nfile\n"));
#ifndef _WIN32 // on Windows the profile folder's access list keeps it private
    // Private to its owner.
    EXPECT_EQ(QFileInfo(Path()).permissions() & 0x0077, 0);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(Path()).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u);
#endif
}

TEST_F(SearchHistoryTest, TheNewest500AreKept)
{
    SearchHistory history(Path());
    for (int i = 0; i < SearchHistory::kMaxEntries + 10; ++i)
        ASSERT_FALSE(history.Add(QString::number(i)));
    ASSERT_EQ(history.Entries().size(), SearchHistory::kMaxEntries);
    EXPECT_EQ(history.Entries().first(), QStringLiteral("509"));
    EXPECT_EQ(history.Entries().last(), QStringLiteral("10"));
    // An old one searched again comes to the front and pushes none out.
    ASSERT_FALSE(history.Add(QStringLiteral("10")));
    EXPECT_EQ(history.Entries().first(), QStringLiteral("10"));
    EXPECT_EQ(history.Entries().last(), QStringLiteral("11"));
    SearchHistory next(Path());
    ASSERT_FALSE(next.Load());
    EXPECT_EQ(next.Entries(), history.Entries());
}

TEST_F(SearchHistoryTest, EmptyAndOverLongTextsAreNotKept)
{
    SearchHistory history(Path());
    EXPECT_FALSE(history.Add(QString()));
    EXPECT_FALSE(history.Add(QString(SearchHistory::kMaxEntryLength + 1, u'あ')));
    EXPECT_TRUE(history.Entries().isEmpty());
    EXPECT_FALSE(history.Add(QString(SearchHistory::kMaxEntryLength, u'あ')));
    EXPECT_EQ(history.Entries().size(), 1);
}

// Texts with the characters the file's lines use for themselves come back
// as they went in.
TEST_F(SearchHistoryTest, LineBreaksTabsAndBackslashesComeBack)
{
    const QStringList texts{"a\nb", "c\r\nd", "back\\slash", "\\n", "tab\there", "end\\"};
    SearchHistory history(Path());
    for (const QString& text : texts)
        ASSERT_FALSE(history.Add(text));
    EXPECT_EQ(FileBytes().count('\n'), texts.size());
    SearchHistory next(Path());
    ASSERT_FALSE(next.Load());
    QStringList oldestFirst = next.Entries();
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    EXPECT_EQ(oldestFirst, texts);
}

struct BadLineCase {
    const char* name;
    QByteArray line;
};

class BadLineTest : public SearchHistoryTest, public ::testing::WithParamInterface<BadLineCase> {};

// A line that this program never wrote is left out; the good ones around it stay.
TEST_P(BadLineTest, IsLeftOutAndTheOthersStay)
{
    WriteRaw("good1\n" + GetParam().line + "\ngood2\n");
    SearchHistory history(Path());
    EXPECT_FALSE(history.Load());
    EXPECT_EQ(history.Entries(), (QStringList{"good2", "good1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(BadLineCase{"NotUtf8", "\xff\xfe x"}, BadLineCase{"Cp932", "\x95\x5c"},
                      BadLineCase{"Zero", QByteArray("a\0b", 3)},
                      BadLineCase{"Control", "bell\x07"}, BadLineCase{"BadEscape", "a\\x"},
                      BadLineCase{"CutEscape", "a\\"}, BadLineCase{"Empty", ""},
                      BadLineCase{"TooLong", QByteArray(SearchHistory::kMaxEntryLength + 1, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchHistoryTest, AHugeFileIsNeitherReadNorReplaced)
{
    WriteRaw("");
    ASSERT_TRUE(QFile::resize(Path(), qint64(1) << 30)); // 1 GiB, sparse
    SearchHistory history(Path());
    const std::optional<FileFault> read = history.Load();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, FileFault::Kind::TooLarge);
    EXPECT_TRUE(history.Entries().isEmpty());
    const std::optional<FileFault> added = history.Add(QStringLiteral("kept"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind, FileFault::Kind::TooLarge);
    EXPECT_EQ(QFileInfo(Path()).size(), qint64(1) << 30);
    // Still there for this run.
    EXPECT_EQ(history.Entries(), QStringList{"kept"});
}

// A FIFO, or a folder, in the file's place: reported, never opened for
// reading (which would wait for a writer) nor replaced.
TEST_F(SearchHistoryTest, SomethingOtherThanAFileIsReportedAndLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).absolutePath()));
#ifdef _WIN32 // FIFOs in the file system are POSIX's
    for (const bool fifo : {false}) {
#else
    for (const bool fifo : {true, false}) {
#endif
#ifdef _WIN32
        const int made = QDir().mkdir(Path()) ? 0 : -1;
#else
        const int made = fifo ? ::mkfifo(QFile::encodeName(Path()).constData(), 0600)
                              : (QDir().mkdir(Path()) ? 0 : -1);
#endif
        ASSERT_EQ(made, 0);
        SearchHistory history(Path());
        const std::optional<FileFault> read = history.Load();
        ASSERT_TRUE(read) << fifo;
        EXPECT_EQ(read->kind, FileFault::Kind::NotAFile);
        const std::optional<FileFault> added = history.Add(QStringLiteral("x"));
        ASSERT_TRUE(added) << fifo;
        EXPECT_EQ(added->kind, FileFault::Kind::NotAFile);
        EXPECT_EQ(QFileInfo(Path()).isDir(), !fifo);
        const bool gone = !fifo || QFile::remove(Path());
        ASSERT_TRUE(gone);
    }
}

TEST_F(SearchHistoryTest, ClearEmptiesTheFileToo)
{
    SearchHistory history(Path());
    ASSERT_FALSE(history.Add(QStringLiteral("a")));
    ASSERT_FALSE(history.Clear());
    EXPECT_TRUE(history.Entries().isEmpty());
    EXPECT_EQ(FileBytes(), QByteArray());
    SearchHistory next(Path());
    ASSERT_FALSE(next.Load());
    EXPECT_TRUE(next.Entries().isEmpty());
    ASSERT_FALSE(history.Add(QStringLiteral("b")));
    EXPECT_EQ(FileBytes(), QByteArray("b\n"));
}

#ifndef _WIN32 // the two windows are fork()ed
// Two windows, each a process, adding 60 texts each at once: the file ends
// with all 120, none cut, and each window's own in the order it added them.
TEST_F(SearchHistoryTest, TwoWindowsAddingAtOnceLoseNothing)
{
    constexpr int kEach = 60;
    pid_t windows[2];
    for (int w = 0; w < 2; ++w) {
        windows[w] = ::fork();
        ASSERT_GE(windows[w], 0);
        if (windows[w] == 0) {
            SearchHistory history(Path());
            int failed = 0;
            for (int i = 0; i < kEach; ++i)
                failed += history.Add(QStringLiteral("w%1-%2").arg(w).arg(i)) ? 1 : 0;
            ::_exit(failed);
        }
    }
    for (const pid_t window : windows) {
        int status = 0;
        ASSERT_EQ(::waitpid(window, &status, 0), window);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SearchHistory history(Path());
    ASSERT_FALSE(history.Load());
    ASSERT_EQ(history.Entries().size(), 2 * kEach);
    for (int w = 0; w < 2; ++w) {
        qsizetype before = history.Entries().size();
        for (int i = 0; i < kEach; ++i) {
            const qsizetype at = history.Entries().indexOf(QStringLiteral("w%1-%2").arg(w).arg(i));
            ASSERT_GE(at, 0) << w << " " << i;
            EXPECT_LT(at, before); // newer ones nearer the front
            before = at;
        }
    }
    EXPECT_EQ(QDir(QFileInfo(Path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"history"});
}
#endif

#ifndef _WIN32 // the full disk is a mount namespace, Linux's
// A full disk: the write fails and says so, the file keeps what it had, and
// the text is written with the next one once there is room.
TEST_F(SearchHistoryTest, AFullDiskIsReportedAndNothingIsLost)
{
    const QString folder = QFileInfo(Path()).absolutePath();
    const ChildReport report = inPrivateMounts([&]() -> std::string {
        if (std::string error = mountTmpfs(folder, "size=64k,mode=0700"); !error.empty())
            return error;
        {
            SearchHistory first(Path());
            if (first.Add(QStringLiteral("before")))
                return "the first write failed";
        }
        fill(folder);
        SearchHistory history(Path());
        history.Load();
        const std::optional<FileFault> full = history.Add(QStringLiteral("while full"));
        if (!full || full->kind != FileFault::Kind::System || full->error != ENOSPC)
            return "a full disk was not reported as one";
        if (FileBytes() != "before\n")
            return "the file changed: " + FileBytes().toStdString();
        if (history.Entries() != QStringList{"while full", "before"})
            return "the window forgot the text";
        QFile::remove(folder + "/filler");
        if (history.Add(QStringLiteral("after")))
            return "the write after mending failed";
        if (FileBytes() != "before\nwhile full\nafter\n")
            return "after mending: " + FileBytes().toStdString();
        return {};
    });
    if (report.skipped)
        GTEST_SKIP() << report.text;
    EXPECT_EQ(report.text, "");
}
#endif

#ifndef _WIN32 // HOME names the home on POSIX systems; on Windows the profile folder does
struct PlaceCase {
    const char* name;
    const char* state; // XDG_STATE_HOME, nullptr unset
    const char* home;
    const char* path;
};

class HistoryPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(HistoryPlaceTest, FollowsTheStateFolder)
{
    const PlaceCase& c = GetParam();
    const QByteArray oldState = qgetenv("XDG_STATE_HOME"), oldHome = qgetenv("HOME");
    if (c.state)
        qputenv("XDG_STATE_HOME", c.state);
    else
        qunsetenv("XDG_STATE_HOME");
    qputenv("HOME", c.home);
    EXPECT_EQ(SearchHistory::DefaultPath(), QString::fromUtf8(c.path));
    qputenv("XDG_STATE_HOME", oldState);
    qputenv("HOME", oldHome);
}

INSTANTIATE_TEST_SUITE_P(
    Places, HistoryPlaceTest,
    ::testing::Values(PlaceCase{"StateHome", "/s/state", "/h", "/s/state/glossik/history"},
                      PlaceCase{"Unset", nullptr, "/h", "/h/.local/state/glossik/history"},
                      PlaceCase{"Empty", "", "/h", "/h/.local/state/glossik/history"},
                      PlaceCase{"Relative", "state", "/h", "/h/.local/state/glossik/history"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace glossik::test
