// Search as you type (逐次検索, settings key INC): off in a file without the
// key; on, a typed character searches after a pause, an input method's
// pre-edit never does, and only the latest text's hits ever show.

#include "WindowFixture.h"
#include "results/SearchRun.h"
#include "window/FormLook.h"

#include <QInputMethodEvent>

namespace glossik::ui::test {
namespace {

class TypeSearchTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        WriteTerms(Cp932("apple 林檎\r\napricot 杏\r\nbanana バナナ\r\n"
                         "\xe3\x81\x82\xe3\x82\x81 雨\r\n"));
    }
    TFZel& OpenTyping()
    {
        WriteIni("FILE=word.txt\nINC=1\n");
        TFZel& form = Open();
        form.SetSearchWaits(false);
        return form;
    }
    bool Ended(TFZel& form)
    {
        return QTest::qWaitFor([&] { return !form.Search().Running(); }, 20000);
    }
};

struct KeyCase {
    const char* name;
    QByteArray ini;      // besides FILE
    bool toggle;         // the menu item is chosen once
    bool checked;        // afterwards
    const char* written; // INC as the closing writes it; "" for none
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypeSearchKeyTest : public TypeSearchTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TypeSearchKeyTest, RoundTrip)
{
    const KeyCase& c = GetParam();
    WriteIni("FILE=word.txt\n" + c.ini);
    TFZel& form = Open();
    if (c.toggle) {
        form.Inc1->trigger();
        QCoreApplication::processEvents(); // the menu's commands are queued
    }
    EXPECT_EQ(form.Inc1->isChecked(), c.checked);
    EXPECT_EQ(unit_->TypeSearch != 0, c.checked);
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniValue(QStringLiteral("INC")), QString::fromLatin1(c.written));
    EXPECT_EQ(IniValue(QStringLiteral("NOR")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeSearchKeyTest,
                         ::testing::Values(KeyCase{"NoKeyStaysWithout", "", false, false, ""},
                                           KeyCase{"NoKeyTurnedOn", "", true, true, "1"},
                                           KeyCase{"OnStaysOn", "INC=1\n", false, true, "1"},
                                           KeyCase{"OnTurnedOff", "INC=1\n", true, false, "0"},
                                           KeyCase{"ZeroStaysOff", "INC=0\n", false, false, "0"},
                                           KeyCase{"NotANumberIsOffAndLeftAlone", "INC=yes\n",
                                                   false, false, "yes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypeSearchTest, OffTypingAloneNeverSearches)
{
    TFZel& form = Open();
    form.SetSearchWaits(false);
    QTest::keyClicks(form.Edit1, QStringLiteral("ap"));
    QTest::qWait(3 * TFZel::kTypePauseMs);
    EXPECT_FALSE(form.Search().Running());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    EXPECT_EQ(form.height(), TFZel::kCompactHeight);
}

TEST_F(TypeSearchTest, ATypedWordShowsTheHitsOfItsLatestText)
{
    TFZel& form = OpenTyping();
    QTest::keyClicks(form.Edit1, QStringLiteral("a"));
    // Not at once: after the pause.
    EXPECT_FALSE(form.Search().Running());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Lb_ex->text() != kPrompt; }, 20000));
    ASSERT_TRUE(Ended(form));
    EXPECT_EQ(unit_->HitCount, 3);
    // The word grows: its hits follow it, one search for the burst.
    QTest::keyClicks(form.Edit1, QStringLiteral("pr"));
    // Waited for by its outcome: a loaded machine may fire the pause late.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return unit_->SearchText == "apr" && !form.Search().Running(); }, 20000));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("apricot"));
    EXPECT_EQ(form.Sgrid->RowCount(), 1);
    // Emptied, the box shows nothing of its last word.
    form.Edit1->selectAll();
    QTest::keyClick(form.Edit1, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form.Lb_ex->text() == kPrompt && form.height() == TFZel::kCompactHeight; },
        20000));
}

TEST_F(TypeSearchTest, EnterSearchesAtOnce)
{
    TFZel& form = OpenTyping();
    form.SetSearchWaits(true);
    QTest::keyClicks(form.Edit1, QStringLiteral("ban"));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
    form.SetSearchWaits(false);
    // The pause that follows brings no second search.
    QTest::qWait(2 * TFZel::kTypePauseMs);
    EXPECT_FALSE(form.Search().Running());
}

TEST_F(TypeSearchTest, PreEditNeverSearchesItsCommitDoes)
{
    TFZel& form = OpenTyping();
    form.Edit1->setFocus();
    QInputMethodEvent preedit(QStringLiteral("あめ"), {});
    QCoreApplication::sendEvent(form.Edit1, &preedit);
    QTest::qWait(3 * TFZel::kTypePauseMs);
    EXPECT_FALSE(form.Search().Running());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あめ"));
    QCoreApplication::sendEvent(form.Edit1, &commit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Lb_ex->text() != kPrompt; }, 20000));
    ASSERT_TRUE(Ended(form));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
}

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
// A character typed while a search counts its hits (a big glossary, then
// one that never ends): that search ends at once, and from then on the
// status line never shows its count again, through the pause and the new
// text's search.
TEST_F(TypeSearchTest, ATypedCharacterEndsTheRunningSearchAndItsCount)
{
    QByteArray terms;
    for (int i = 0; i < 100000; ++i)
        terms += "old" + QByteArray::number(i) + " word\r\n";
    for (int i = 0; i < 3; ++i)
        terms += "oldz" + QByteArray::number(i) + " new\r\n";
    WriteTerms(terms);
    const QString endless = work_.filePath(QStringLiteral("endless.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), endless));
    WriteIni("FILE=word.txt\nINC=1\nMORE=" + endless.toUtf8() + "\n");
    TFZel& form = Open();
    form.SetSearchWaits(false);
    const QString oldCount = kSearching.arg(100003);
    QTest::keyClicks(form.Edit1, QStringLiteral("old"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Lb_ex->text() == oldCount; }, 20000))
        << form.Lb_ex->text().toStdString();
    ASSERT_TRUE(form.Search().Running());
    QTest::keyClick(form.Edit1, Qt::Key_Z);
    EXPECT_FALSE(form.Search().Running());
    QStringList seen{form.Lb_ex->text()};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (seen.last() != form.Lb_ex->text())
                seen << form.Lb_ex->text();
            return form.Lb_ex->text() == kSearching.arg(3);
        },
        20000))
        << seen.join(u'|').toStdString();
    QTest::qWait(200);
    seen << form.Lb_ex->text();
    for (const QString& status : seen)
        EXPECT_TRUE(status == kSearching.arg(0) || status == kSearching.arg(3))
            << status.toStdString();
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("oldz0"));
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Search().Busy(); }, 20000));
}
#endif

} // namespace
} // namespace glossik::ui::test
