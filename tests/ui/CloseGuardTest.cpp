// A window whose settings cannot be written can still be ended: the first
// close that fails says why and stays, a later one that fails asks once
// whether to end without saving, and ending is the default answer.

#include "window/CloseGuard.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace glossik::ui::test {
namespace {

class CloseGuardTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CloseGuard::SetQuestionSink([this](const QString& question) {
            questions_ << question;
            return answer_;
        });
    }
    void TearDown() override
    {
        CloseGuard::SetQuestionSink({});
        WindowFixture::TearDown();
    }

    // A folder where the settings file belongs: no write can succeed.
    void BlockTheSettings() { ASSERT_TRUE(QDir().mkpath(IniPath())); }
    QString Failure() const
    {
        return "'FILE' の設定に失敗しました\n" + IniPath() + ": 通常のファイルではありません.";
    }

    QStringList questions_;
    bool answer_ = true;
};

TEST_F(CloseGuardTest, SecondFailedCloseAsksOnceAndEndsOnYes)
{
    TFZel& form = Open();
    BlockTheSettings();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(errors_, QStringList(Failure()));
    EXPECT_TRUE(questions_.isEmpty());

    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(questions_, QStringList(Failure() + "\n\n設定を保存せずに終了しますか？"));
    EXPECT_EQ(errors_.size(), 1) << "the second failure is said in the question only";
}

TEST_F(CloseGuardTest, NoKeepsTheWindowAndTheNextCloseTriesAgain)
{
    TFZel& form = Open();
    BlockTheSettings();
    EXPECT_FALSE(form.close());
    answer_ = false;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(questions_.size(), 1);
    // Mended meanwhile: the next close writes, and asks nothing.
    ASSERT_TRUE(QDir(IniPath()).removeRecursively());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
}

// The real question box: Enter takes the default, and the default ends.
TEST_F(CloseGuardTest, EnterAnswersTheRealQuestionWithEnding)
{
    CloseGuard::SetQuestionSink({});
    TFZel& form = Open();
    BlockTheSettings();
    EXPECT_FALSE(form.close());
    QString shownText;
    bool defaultIsYes = false;
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        defaultIsYes =
            static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::Yes);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(defaultIsYes);
    EXPECT_EQ(shownText, Failure() + "\n\n設定を保存せずに終了しますか？");
}

} // namespace
} // namespace glossik::ui::test
