/*
 * Drives the window through searches, file openings and closing, then checks that the disk holds
 * no change beyond a short list of permitted paths. The term files are written and backdated
 * first, a snapshot of the watched folders is taken, and a second one follows once the window is
 * closed. The two are compared entry by entry, so a file made, removed, rewritten or touched in
 * between fails the test under its own path.
 */
#include "ReliabilityFixture.h"

#include <fcntl.h>

#include <set>

namespace glossik::ui::test {
namespace {

using NothingWrittenTest = ReliabilityFixture;

// Sets a file's times far back, so that even a rewrite of the same bytes in
// the same second shows.
void MakeOld(const QString& path)
{
    const timespec old[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
}

// The digest is not printed, so two states can read alike here and still compare unequal.
QString Describe(const QString& key, const FolderSnapshot& snapshot)
{
    const auto it = snapshot.find(key);
    if (it == snapshot.end())
        return QStringLiteral("absent");
    const EntryState& e = it->second;
    return QStringLiteral("%1 size %2 mtime %3 ctime %4")
        .arg(e.folder ? "folder" : "file")
        .arg(e.size)
        .arg(e.modified)
        .arg(e.changed);
}

TEST_F(NothingWrittenTest, OnlyTheSettingsFileAndTheHistoryAreEverWritten)
{
    // Reading this file changes its bytes in memory: CRs inside fields are
    // squeezed out, underscores become blanks, a Ctrl-Z cuts it short.
    const QByteArray terms =
        Cp932("ファイル ふぁいる_file\r\n") + "ab\rcd left_right\r\ntail x__y\r\n\x1a after y\r\n";
    WriteTerms(terms);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    WriteFile(other.filePath("other.txt"), "other y_z\r\n");
    MakeOld(work_.filePath("word.txt"));
    MakeOld(other.filePath("other.txt"));

    // If set, this folder gets its own label, and no "home/" key is in mayChange: nothing at all
    // may change there.
    const QString runHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    auto snapshot = [&] {
        FolderSnapshot s;
        AddToSnapshot(s, "work/", work_.path());
        AddToSnapshot(s, "other/", other.path());
        AddToSnapshot(s, "config/", config_.path());
        AddToSnapshot(s, "state/", state_.path());
        if (!runHome.isEmpty())
            AddToSnapshot(s, "home/", runHome);
        return s;
    };
    // Has to come after MakeOld, since setting a file's times moves its ctime to the present.
    const FolderSnapshot before = snapshot();

    QList<std::optional<QString>> answers{work_.filePath("word.txt"), other.filePath("other.txt"),
                                          work_.filePath("missing.txt"), std::nullopt,
                                          work_.filePath("word.txt")};
    // Each dialog uses up one answer, which is what ends the loop below; once the list is empty,
    // every further dialog counts as cancelled.
    OpenDialog::SetTestAnswer(
        [&](const OpenDialog&) { return answers.isEmpty() ? std::nullopt : answers.takeFirst(); });
    TFZel& form = Open();
    for (const char* typed : {"ファイル", "cd", "x  y", "no such"})
        Search(QString::fromUtf8(typed));
    QTest::mouseClick(form.Sb2, Qt::LeftButton); // prefix search
    Search(QStringLiteral("TAIL"));
    QTest::mouseClick(form.Sb2, Qt::LeftButton);
    while (!answers.isEmpty()) {
        form.Open1->trigger();
        QCoreApplication::processEvents();
        Search(QStringLiteral("y"));
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
    }
    form.Sb1->click(); // cancelled
    form.R1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    ASSERT_TRUE(form.close());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();

    const FolderSnapshot after = snapshot();
    // The settings file and the search history, and their folders and those
    // folders' parents as they appear.
    const std::set<QString> mayChange{"config/", "config/mivo",   "config/mivo/glossik.ini",
                                      "state/",  "state/glossik", "state/glossik/history"};
    // Keys of both snapshots, so that entries that vanished are checked as well as new ones.
    std::set<QString> keys;
    for (const auto& [key, state] : before)
        keys.insert(key);
    for (const auto& [key, state] : after)
        keys.insert(key);
    for (const QString& key : keys) {
        // Whole keys are matched, not prefixes: a leftover "config/mivo/glossik.ini.lock" would
        // still fail.
        if (mayChange.count(key))
            continue;
        const auto was = before.find(key);
        const auto is = after.find(key);
        const bool same = was != before.end() && is != after.end() && was->second == is->second;
        EXPECT_TRUE(same) << key.toStdString() << ": " << Describe(key, before).toStdString()
                          << " -> " << Describe(key, after).toStdString();
    }
    // Shows that the run did save its settings, so the comparison was not of an idle window.
    EXPECT_TRUE(after.count("config/mivo/glossik.ini"));
    EXPECT_EQ(ReadAll(work_.filePath("word.txt")), terms);
}

} // namespace
} // namespace glossik::ui::test
