// Up and Down in the search box bring back the searches run, newest first,
// across a restart; the menu empties them; a history that cannot be
// written is reported once and nothing of it is lost.

#include "WindowFixture.h"
#include "window/FormLook.h"

#include <QFileInfo>

namespace glossik::ui::test {
namespace {

class HistoryTest : public WindowFixture {
protected:
    void Key(Qt::Key key) { QTest::keyClick(form_->Edit1, key); }
    QString Shown() const { return form_->Edit1->text(); }
};

struct RecallCase {
    const char* name;
    const char* typed; // in the box before the keys
    std::vector<Qt::Key> keys;
    const char* shown;
};

class RecallTest : public HistoryTest, public ::testing::WithParamInterface<RecallCase> {};

// After searches for a, b and c (c the newest).
TEST_P(RecallTest, UpAndDownWalkTheSearches)
{
    WriteTerms("a x\r\nb y\r\nc z\r\n");
    Open();
    for (const char* text : {"a", "b", "c"})
        Search(QLatin1String(text));
    form_->Edit1->setText(QString::fromUtf8(GetParam().typed));
    for (Qt::Key key : GetParam().keys)
        Key(key);
    EXPECT_EQ(Shown(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecallTest,
    ::testing::Values(
        // The box shows c, the newest: Up goes on to b rather than seem dead.
        RecallCase{"UpSkipsWhatTheBoxShows", "c", {Qt::Key_Up}, "b"},
        RecallCase{"UpFromTyped", "new", {Qt::Key_Up}, "c"},
        RecallCase{"UpUp", "new", {Qt::Key_Up, Qt::Key_Up}, "b"},
        RecallCase{
            "UpPastTheOldestStays", "new", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}, "a"},
        RecallCase{"DownBringsBackTheTyped",
                   "new",
                   {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down},
                   "new"},
        RecallCase{"DownAtTheTypedDoesNothing", "new", {Qt::Key_Down}, "new"},
        RecallCase{"UpDown", "new", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}, "c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, KeptAcrossARestart)
{
    WriteTerms("a x\r\nb y\r\n");
    Open();
    Search(QStringLiteral("a"));
    Search(QStringLiteral("b"));
    ASSERT_TRUE(form_->close());
    Open();
    EXPECT_TRUE(Shown().isEmpty());
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("b"));
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("a"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Recalling searches nothing, and what search as you type looks up on the
// way is not remembered: only what was searched by Enter, the picture or
// the menu.
TEST_F(HistoryTest, OnlySearchesAskedForAreRemembered)
{
    WriteTerms("ab x\r\n");
    Open();
    Search(QStringLiteral("ab"));
    form_->Inc1->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(unit_->TypeSearch, 0);
    QTest::keyClick(form_->Edit1, Qt::Key_Escape);
    QTest::keyClicks(form_->Edit1, QStringLiteral("zq"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Lb_ex->text() == kNotFound; }, 5000));
    EXPECT_EQ(form_->History().Entries(), QStringList{"ab"});
    form_->Edit1->clear();
    Key(Qt::Key_Up);
    QTest::qWait(TFZel::kTypePauseMs * 3);
    EXPECT_EQ(Shown(), QStringLiteral("ab"));
    EXPECT_EQ(form_->Lb_ex->text(), kNotFound); // the recall itself searched nothing
    form_->Find1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->Lb_ex->text(), QStringLiteral("1") + kFound);
}

// In the grid Up and Down move the selection as ever.
TEST_F(HistoryTest, TheGridKeepsItsArrows)
{
    WriteTerms("a1 x\r\na2 y\r\n");
    Open();
    Search(QStringLiteral("a"));
    form_->Sgrid->setFocus();
    form_->Sgrid->setCurrentIndex(form_->Sgrid->model()->index(0, 0));
    QTest::keyClick(form_->Sgrid, Qt::Key_Down);
    EXPECT_EQ(form_->Sgrid->currentIndex().row(), 1);
    EXPECT_EQ(Shown(), QStringLiteral("a"));
}

TEST_F(HistoryTest, TheMenuItemEmptiesIt)
{
    WriteTerms("a x\r\n");
    Open();
    Search(QStringLiteral("a"));
    form_->History1->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->History().Entries().isEmpty());
    form_->Edit1->clear();
    Key(Qt::Key_Up);
    EXPECT_TRUE(Shown().isEmpty());
    QFile file(HistoryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().isEmpty());
}

// A folder where the file belongs: the search runs, the fault is shown once
// for as long as it lasts, the window still recalls the texts, and the file
// gets all of them once it can be written.
TEST_F(HistoryTest, AWriteThatFailsIsReportedOnceAndLosesNothing)
{
    WriteTerms("a x\r\nb y\r\n");
    ASSERT_TRUE(QDir().mkpath(HistoryPath()));
    Open();
    Search(QStringLiteral("a"));
    EXPECT_EQ(form_->Lb_ex->text(), QStringLiteral("1") + kFound);
    Search(QStringLiteral("b"));
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(HistoryPath())) << errors_.first().toStdString();
    form_->Edit1->clear();
    Key(Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("b"));
    ASSERT_TRUE(QDir(HistoryPath()).removeRecursively());
    Search(QStringLiteral("a"));
    EXPECT_EQ(errors_.size(), 1);
    QFile file(HistoryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("b\na\n"));
}

} // namespace
} // namespace glossik::ui::test
