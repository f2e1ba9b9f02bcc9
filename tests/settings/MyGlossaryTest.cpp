// Appending to the person's own glossary: one whole line a term, nothing
// else touched, under two windows at once, on a full or read-only disk, and
// never into something that is not a regular file.

#include "MyGlossary.h"
#include "PrivateMounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace glossik::test {
namespace {

class MyGlossaryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data_.isValid()); }
    QString Path() const { return data_.path() + "/glossik/my-glossary.tsv"; }
    QByteArray Bytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    void Write(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).absolutePath()));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir data_;
};

TEST_F(MyGlossaryTest, MadeOnFirstUseAndAppendedTo)
{
    EXPECT_FALSE(AppendTerm(Path(), {"preferences", "設定", "環境設定とは訳さない"}));
    EXPECT_FALSE(AppendTerm(Path(), {"file", "ファイル", ""}));
    EXPECT_EQ(Bytes(), QByteArray("preferences\t設定\t環境設定とは訳さない\nfile\tファイル\n"));
}

struct FieldCase {
    const char* name;
    TermLine term;
    const char* line; // empty: nothing written
};

class TermFieldTest : public MyGlossaryTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(TermFieldTest, OneLineOfThreeFieldsAtMost)
{
    Write("before\tまえ\n");
    EXPECT_FALSE(AppendTerm(Path(), GetParam().term));
    EXPECT_EQ(Bytes(), "before\tまえ\n" + QByteArray(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TermFieldTest,
    ::testing::Values(FieldCase{"Tab", {"a\tb", "c", ""}, "a b\tc\n"},
                      FieldCase{"LineBreaks", {"a\nb", "c\r\nd", "e\u2028f"}, "a b\tc  d\te f\n"},
                      FieldCase{"BlanksAround", {"  a ", " b", " "}, "a\tb\n"},
                      FieldCase{"NoSource", {"", "b", "c"}, ""},
                      FieldCase{"OnlyBlanksAsTarget", {"a", " \t ", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The last line of a file edited by hand may lack its line break: the new
// line does not run into it.
TEST_F(MyGlossaryTest, ALastLineWithoutItsBreakIsLeftWhole)
{
    Write("hand\t手");
    EXPECT_FALSE(AppendTerm(Path(), {"new", "新", ""}));
    EXPECT_EQ(Bytes(), QByteArray("hand\t手\nnew\t新\n"));
}

#ifndef _WIN32 // FIFOs in the file system are POSIX's
TEST_F(MyGlossaryTest, AFifoOrAFolderIsReportedAndNeverWaitedOn)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
    std::optional<FileFault> fault = AppendTerm(Path(), {"a", "b", ""});
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, FileFault::Kind::NotAFile);
    ASSERT_TRUE(QFile::remove(Path()));
    ASSERT_TRUE(QDir().mkdir(Path()));
    fault = AppendTerm(Path(), {"a", "b", ""});
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, FileFault::Kind::NotAFile);
}
#endif

#ifndef _WIN32 // the two windows are fork()ed
// Two windows adding a term in the same moment, twenty times: every line
// whole, none lost.
TEST_F(MyGlossaryTest, TwoWindowsAppendingAtOnceLoseNoLine)
{
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        pid_t windows[2];
        for (int w = 0; w < 2; ++w) {
            windows[w] = ::fork();
            ASSERT_GE(windows[w], 0);
            if (windows[w] == 0) {
                const QString n = QStringLiteral("%1-%2").arg(round).arg(w);
                ::_exit(AppendTerm(Path(), {"term" + n, QString(300, u'訳') + n, "note" + n}) ? 1
                                                                                              : 0);
            }
        }
        for (const pid_t window : windows) {
            int status = 0;
            ASSERT_EQ(::waitpid(window, &status, 0), window);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    const QList<QByteArray> lines = Bytes().split('\n');
    ASSERT_EQ(lines.size(), 2 * kRounds + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    for (int round = 0; round < kRounds; ++round)
        for (int w = 0; w < 2; ++w) {
            const QByteArray n = QByteArray::number(round) + "-" + QByteArray::number(w);
            const QByteArray line =
                "term" + n + "\t" + QString(300, u'訳').toUtf8() + n + "\tnote" + n;
            EXPECT_TRUE(lines.contains(line)) << n.constData();
        }
    EXPECT_EQ(QDir(QFileInfo(Path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"my-glossary.tsv"});
}
#endif

#ifndef _WIN32 // the full and read-only disks are mount namespaces, Linux's
struct DiskCase {
    const char* name;
    bool readOnly; // else full
    int error;
};

class MyGlossaryDiskTest : public MyGlossaryTest, public ::testing::WithParamInterface<DiskCase> {};

// A full disk or a read-only one: reported, and the file keeps exactly what
// it had.
TEST_P(MyGlossaryDiskTest, TheFaultIsReportedAndTheFileKeepsWhatItHad)
{
    const QString folder = QFileInfo(Path()).absolutePath();
    const DiskCase c = GetParam();
    const ChildReport report = inPrivateMounts([&]() -> std::string {
        if (std::string error = mountTmpfs(folder, "size=64k,mode=0700"); !error.empty())
            return error;
        if (AppendTerm(Path(), {"kept", "残る", ""}))
            return "the first line was not written";
        if (c.readOnly) {
            if (std::string error = remountReadOnly(folder); !error.empty())
                return error;
        } else {
            fill(folder);
        }
        const std::optional<FileFault> fault =
            AppendTerm(Path(), {"big", QString(20000, u'訳'), ""});
        if (!fault || fault->error != c.error)
            return "the fault was not reported as " + std::to_string(c.error);
        if (Bytes() != QByteArray("kept\t残る\n"))
            return "the file changed: " + Bytes().left(80).toStdString();
        return {};
    });
    if (report.skipped)
        GTEST_SKIP() << report.text;
    EXPECT_EQ(report.text, "");
}

INSTANTIATE_TEST_SUITE_P(Disks, MyGlossaryDiskTest,
                         ::testing::Values(DiskCase{"Full", false, ENOSPC},
                                           DiskCase{"ReadOnly", true, EROFS}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace glossik::test
