// The search on its thread, as the window sees it: rows while it runs, a
// count after a moment, and nothing of a search that was cancelled, whether
// a newer one, Esc, a mode change or closing ended it.

#include "FormLook.h"
#include "SearchRun.h"
#include "WindowFixture.h"

#include <QElapsedTimer>

#include <chrono>

namespace glossik::ui::test {
namespace {

class SearchThreadTest : public WindowFixture {
protected:
    // Many hits for "old", a few for "zz" at the very end.
    void WriteManyTerms(int entries = 400000)
    {
        QByteArray terms;
        terms.reserve(entries * 24);
        for (int i = 0; i < entries; ++i)
            terms += "old" + QByteArray::number(i) + " old_word\r\n";
        for (int i = 0; i < 3; ++i)
            terms += "zz" + QByteArray::number(i) + " new\r\n";
        WriteTerms(terms);
    }

    TFZel& OpenLive()
    {
        TFZel& form = Open();
        form.SetSearchWaits(false);
        return form;
    }

    // Runs the event loop until `done` or the time is up.
    static bool Until(const std::function<bool()>& done, int ms = 20000)
    {
        return QTest::qWaitFor(done, ms);
    }
};

// A search replaced while its rows stream in: from then on the grid only
// ever holds rows of the new one, and the end is the new one's.
TEST_F(SearchThreadTest, AReplacedSearchNeverShowsItsRows)
{
    WriteManyTerms();
    TFZel& form = OpenLive();
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    ASSERT_TRUE(form.Search().Running()) << "ended before it could be replaced";
    form.Edit1->setText(QStringLiteral("zz"));
    form.SpeedButton2Click();
    bool onlyNew = true;
    auto check = [&] {
        for (int row = 0; row < form.Sgrid->HitRows(); ++row)
            onlyNew = onlyNew && form.Sgrid->CellText(0, row).startsWith(QStringLiteral("zz"));
        EXPECT_FALSE(form.Lb_ex->text().contains(QStringLiteral("400000")));
    };
    while (form.Search().Running()) {
        check();
        QTest::qWait(5);
    }
    QTest::qWait(200); // anything of the old search still on its way
    check();
    EXPECT_TRUE(onlyNew);
    EXPECT_EQ(unit_->HitCount, 3);
    EXPECT_EQ(form.Sgrid->RowCount(), 3);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("3") + kFound);
}

struct StopCase {
    const char* name;
    std::function<void(TFZel&)> stop;
    QString status; // what the status line says afterwards
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopTest : public SearchThreadTest, public ::testing::WithParamInterface<StopCase> {};

// Esc and a mode change in the middle of a search: the search ends, and
// nothing of it comes back afterwards.
TEST_P(StopTest, NothingOfTheSearchShowsAfterwards)
{
    WriteManyTerms();
    TFZel& form = OpenLive();
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    ASSERT_TRUE(form.Search().Running());
    GetParam().stop(form);
    EXPECT_FALSE(form.Search().Running());
    ASSERT_TRUE(Until([&] { return !form.Search().Busy(); }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(form.Sgrid->HitRows(), 0);
    EXPECT_TRUE(form.Sgrid->CellText(0, 0).isEmpty());
    EXPECT_EQ(form.Lb_ex->text(), GetParam().status);
    EXPECT_EQ(form.height(), TFZel::kCompactHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopTest,
    ::testing::Values(StopCase{"Esc", [](TFZel& f) { QTest::keyClick(f.Edit1, Qt::Key_Escape); },
                               kPrompt},
                      StopCase{"ModeChange", [](TFZel& f) { f.Sb2->click(); }, kPrompt}),
    [](const auto& info) { return std::string(info.param.name); });

// A term file that never ends (a kernel file that reports as regular):
// the status line counts after a moment, and Esc ends the search at once.
TEST_F(SearchThreadTest, EscEndsASearchOfAFileThatNeverEnds)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), work_.filePath("word.txt")));
    TFZel& form = OpenLive();
    form.Edit1->setText(QStringLiteral("x"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Lb_ex->text() == kSearching.arg(0); }, 5000))
        << form.Lb_ex->text().toStdString();
    ASSERT_TRUE(form.Search().Running());
    QElapsedTimer took;
    took.start();
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    ASSERT_TRUE(Until([&] { return !form.Search().Busy(); }, 3000));
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    // And the window searches on.
    ASSERT_TRUE(QFile::remove(work_.filePath("word.txt")));
    WriteTerms("x y\r\n");
    form.SetSearchWaits(true);
    Search(QStringLiteral("x"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
}

// Closing in the middle of a search: the settings are written, and the
// window goes without waiting for the search's end.
TEST_F(SearchThreadTest, ClosingMidSearchWritesTheSettingsAndEnds)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), work_.filePath("word.txt")));
    TFZel& form = OpenLive();
    form.move(123, 77);
    form.Edit1->setText(QStringLiteral("x"));
    form.SpeedButton2Click();
    QTest::qWait(100);
    ASSERT_TRUE(form.Search().Running());
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.Search().Running());
    form_.reset(); // the window and its thread go
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_EQ(IniValue(QStringLiteral("FILE")), QStringLiteral("word.txt"));
    EXPECT_EQ(IniValue(QStringLiteral("LEF")), QStringLiteral("123"));
    EXPECT_TRUE(errors_.isEmpty());
}

// The first rows show while the search is still running, and the end
// keeps them.
TEST_F(SearchThreadTest, RowsShowBeforeTheEnd)
{
    WriteManyTerms();
    TFZel& form = OpenLive();
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    EXPECT_TRUE(form.Search().Running());
    EXPECT_EQ(form.height(), TFZel::kExpandedHeight);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("old0"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("old word"));
    ASSERT_TRUE(Until([&] { return !form.Search().Running(); }));
    EXPECT_EQ(unit_->HitCount, 400000);
    EXPECT_EQ(form.Sgrid->RowCount(), 400000);
    EXPECT_EQ(form.Sgrid->CellText(0, 399999), QStringLiteral("old399999"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("400000") + kFound);
}

} // namespace
} // namespace glossik::ui::test
