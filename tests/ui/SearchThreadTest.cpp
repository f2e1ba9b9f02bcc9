// The search on its thread, as the window sees it: rows while it runs, a
// count after a moment, and nothing of a search that was cancelled, whether
// a newer one, Esc, a mode change or closing ended it, over one glossary or
// several of several forms.

#include "WindowFixture.h"
#include "results/SearchRun.h"
#include "window/FormLook.h"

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

    // Many hits for "old" in a tab-separated glossary (UTF-8, each with a
    // comment), a few for "zz" at its end.
    QString WriteManyTabEntries(int entries = 400000)
    {
        QByteArray text = "頭\t頭\n";
        text.reserve(entries * 36);
        for (int i = 0; i < entries; ++i)
            text +=
                "old" + QByteArray::number(i) + "\told word\tnote " + QByteArray::number(i) + "\n";
        for (int i = 0; i < 3; ++i)
            text += "zz" + QByteArray::number(i) + "\t新\n";
        const QString path = work_.filePath(QStringLiteral("big.tsv"));
        WriteFile(path, text);
        return path;
    }

    void Pick(const QStringList& names)
    {
        OpenDialog::SetTestAnswers(
            [names](const OpenDialog&) -> std::optional<QStringList> { return names; });
        form_->Sb1Click();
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
    ASSERT_TRUE(Until([&] { return !form.Search().Busy(); }, 20000));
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

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
// A term file that never ends (a kernel file that reports as regular):
// the status line counts after a moment, and Esc ends the search at once.
TEST_F(SearchThreadTest, EscEndsASearchOfAFileThatNeverEnds)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), work_.filePath("word.txt")));
    TFZel& form = OpenLive();
    form.Edit1->setText(QStringLiteral("x"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Lb_ex->text() == kSearching.arg(0); }, 20000))
        << form.Lb_ex->text().toStdString();
    ASSERT_TRUE(form.Search().Running());
    // The file has no end, so only Esc can end the search; how soon is
    // measured by bench/, not here.
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    ASSERT_TRUE(Until([&] { return !form.Search().Busy(); }));
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    // And the window searches on.
    ASSERT_TRUE(QFile::remove(work_.filePath("word.txt")));
    WriteTerms("x y\r\n");
    form.SetSearchWaits(true);
    Search(QStringLiteral("x"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
}
#endif

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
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
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.Search().Running());
    // The file has no end: a window that waited for the search would never go.
    form_.reset(); // the window and its thread go
    EXPECT_EQ(IniValue(QStringLiteral("FILE")), QStringLiteral("word.txt"));
    EXPECT_EQ(IniValue(QStringLiteral("LEF")), QStringLiteral("123"));
    EXPECT_TRUE(errors_.isEmpty());
}
#endif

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

// Several glossaries: a search replaced while the first one's rows stream
// in shows only the new text's rows, from every glossary, each saying where
// it came from.
TEST_F(SearchThreadTest, AReplacedSearchOverSeveralGlossariesShowsOnlyTheNewOnes)
{
    const QString big = WriteManyTabEntries();
    WriteTerms(Cp932("zz9 新しい\r\n"));
    TFZel& form = OpenLive();
    Pick({big, work_.filePath(QStringLiteral("word.txt"))});
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    ASSERT_TRUE(form.Search().Running()) << "ended before it could be replaced";
    form.Edit1->setText(QStringLiteral("zz"));
    form.SpeedButton2Click();
    bool onlyNew = true;
    while (form.Search().Running()) {
        for (int row = 0; row < form.Sgrid->HitRows(); ++row)
            onlyNew = onlyNew && form.Sgrid->CellText(0, row).startsWith(QStringLiteral("zz"));
        QTest::qWait(5);
    }
    QTest::qWait(200);
    EXPECT_TRUE(onlyNew);
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("4") + kFound);
    ASSERT_EQ(form.Sgrid->RowCount(), 4);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("新"));
    EXPECT_EQ(form.Sgrid->CellText(0, 3), QStringLiteral("zz9"));
    EXPECT_EQ(form.Sgrid->CellText(1, 3), QStringLiteral("新しい"));
    EXPECT_EQ(form.RowTip(0), QStringLiteral("big.tsv"));
    EXPECT_EQ(form.RowTip(3), QStringLiteral("word.txt"));
}

struct SeveralStopCase {
    const char* name;
    bool tabFirst; // the big glossary is tab-separated, or a term file
    std::function<void(TFZel&)> stop;
};

void PrintTo(const SeveralStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeveralStopTest : public SearchThreadTest,
                        public ::testing::WithParamInterface<SeveralStopCase> {};

// A big glossary followed by one that is gone: stopped while the first one's
// rows stream in, the search shows neither its rows nor its count, nor the
// missing glossary's message, nor where its rows came from.
TEST_P(SeveralStopTest, NothingOfTheSearchShowsAfterwards)
{
    const SeveralStopCase& c = GetParam();
    QString first = work_.filePath(QStringLiteral("word.txt"));
    if (c.tabFirst)
        first = WriteManyTabEntries();
    else
        WriteManyTerms();
    TFZel& form = OpenLive();
    Pick({first, work_.filePath(QStringLiteral("gone.tsv"))});
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    ASSERT_TRUE(form.Search().Running()) << "ended before it could be stopped";
    c.stop(form);
    ASSERT_TRUE(Until([&] { return !form.Search().Busy(); }, 20000));
    QTest::qWait(200);
    EXPECT_EQ(form.Sgrid->HitRows(), 0);
    EXPECT_TRUE(form.Sgrid->CellText(0, 0).isEmpty());
    EXPECT_EQ(form.Lb_ex->text(), kPrompt);
    EXPECT_TRUE(unit_->Sources.empty());
    EXPECT_TRUE(form.RowTip(0).isEmpty());
    EXPECT_EQ(form.height(), TFZel::kCompactHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SeveralStopTest,
    ::testing::Values(SeveralStopCase{"EscInATermFile", false,
                                      [](TFZel& f) { QTest::keyClick(f.Edit1, Qt::Key_Escape); }},
                      SeveralStopCase{"EscInATabFile", true,
                                      [](TFZel& f) { QTest::keyClick(f.Edit1, Qt::Key_Escape); }},
                      SeveralStopCase{"ModeChangeInATabFile", true,
                                      [](TFZel& f) { f.Sb2->click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
// Closing while a tab-separated glossary is searched: every setting is
// written, the glossaries' places and search as you type among them.
TEST_F(SearchThreadTest, ClosingMidSearchOfSeveralGlossariesWritesEverySetting)
{
    const QString big = WriteManyTabEntries();
    // The second glossary has no end (a kernel file that reports as
    // regular), so the search is still running at the close on any machine,
    // and a window that waited for it would never go.
    const QString endless = work_.filePath(QStringLiteral("endless.tsv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), endless));
    TFZel& form = OpenLive();
    Pick({big, endless});
    form.Inc1->trigger();
    form.Edit1->setText(QStringLiteral("old"));
    form.SpeedButton2Click();
    ASSERT_TRUE(Until([&] { return form.Sgrid->HitRows() > 0; }));
    ASSERT_TRUE(form.Search().Running());
    EXPECT_TRUE(form.close());
    form_.reset();
    EXPECT_EQ(IniValue(QStringLiteral("FILE")), QStringLiteral("big.tsv"));
    EXPECT_EQ(IniValue(QStringLiteral("DIR")), work_.path());
    EXPECT_EQ(IniValue(QStringLiteral("MORE")), endless);
    EXPECT_EQ(IniValue(QStringLiteral("INC")), QStringLiteral("1"));
    EXPECT_TRUE(errors_.isEmpty());
}
#endif

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
// A few hits, fewer than a screenful, and then a glossary that never ends:
// the rows and their count show while the search goes on, not at its end.
TEST_F(SearchThreadTest, HitsBeforeAStretchWithoutAnyShowWhileItRuns)
{
    WriteTerms("few1 a\r\nfew2 b\r\nfew3 c\r\n");
    const QString endless = work_.filePath(QStringLiteral("endless.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), endless));
    TFZel& form = OpenLive();
    Pick({work_.filePath(QStringLiteral("word.txt")), endless});
    form.Edit1->setText(QStringLiteral("few"));
    form.SpeedButton2Click();
    EXPECT_TRUE(Until([&] { return form.Sgrid->HitRows() == 3; }, 20000));
    EXPECT_TRUE(Until([&] { return form.Lb_ex->text() == kSearching.arg(3); }, 20000))
        << form.Lb_ex->text().toStdString();
    EXPECT_TRUE(form.Search().Running());
    EXPECT_EQ(form.height(), TFZel::kExpandedHeight);
    EXPECT_EQ(form.Sgrid->CellText(0, 2), QStringLiteral("few3"));
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    EXPECT_TRUE(Until([&] { return !form.Search().Busy(); }, 20000));
}
#endif

} // namespace
} // namespace glossik::ui::test
