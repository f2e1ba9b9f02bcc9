// The status line while a search starts, and its tooltip when a shorter
// text of the fallback found the hits.

#include "WindowFixture.h"
#include "results/SearchRun.h"
#include "window/FormLook.h"

namespace glossik::ui::test {
namespace {

class StatusTest : public WindowFixture {};

#ifndef _WIN32 // a file that never ends is Linux's /proc/self/pagemap
// An older search's count, and any other message, gives way at once to the
// word that a search runs; a file that never ends keeps the search running
// while the test looks.
TEST_F(StatusTest, ANewSearchShowsThatItRunsNotTheOldCount)
{
    WriteTerms("x y\r\nzz q\r\n");
    TFZel& form = Open();
    for (const QString& before : {QStringLiteral("x"), QStringLiteral("nothing")}) {
        form.SetSearchWaits(true);
        Search(before);
        const QString older = form.Lb_ex->text();
        ASSERT_TRUE(older == QStringLiteral("1") + kFound || older == kNotFound);
        ASSERT_TRUE(QFile::rename(work_.filePath("word.txt"), work_.filePath("kept.txt")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), work_.filePath("word.txt")));
        form.SetSearchWaits(false);
        form.Edit1->setText(QStringLiteral("zz"));
        form.SpeedButton2Click();
        ASSERT_TRUE(form.Search().Running());
        EXPECT_EQ(form.Lb_ex->text(), kSearchStarted) << older.toStdString();
        EXPECT_TRUE(form.Lb_ex->toolTip().isEmpty());
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
        ASSERT_TRUE(QFile::remove(work_.filePath("word.txt")));
        ASSERT_TRUE(QFile::rename(work_.filePath("kept.txt"), work_.filePath("word.txt")));
    }
}
#endif

struct FallbackCase {
    const char* name;
    const char* typed;
    int32_t prefixMode;
    const char* status;
    const char* tip; // empty: no tooltip
};

class FallbackTipTest : public WindowFixture, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTipTest, TheTooltipNamesTheShorterText)
{
    const FallbackCase& c = GetParam();
    WriteTerms(Cp932("ション 訳1\r\nバージョン 版\r\nファイル file\r\n"));
    TFZel& form = Open();
    unit_->PrefixMode = c.prefixMode;
    Search(QString::fromUtf8(c.typed));
    EXPECT_EQ(form.Lb_ex->text(), QString::fromUtf8(c.status));
    EXPECT_EQ(form.Lb_ex->toolTip(), QString::fromUtf8(c.tip));
    EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTipTest,
    ::testing::Values(FallbackCase{"Whole", "ション", 0, "1件検索されました。", ""},
                      FallbackCase{"Shorter", "ションション", 0, "1件検索されました。",
                                   "「ション」で検索しました。"},
                      FallbackCase{"Shortest", "ファイルxyz", 0, "1件検索されました。",
                                   "「ファイ」で検索しました。"},
                      FallbackCase{"NotFound", "zzzzzz", 0,
                                   "見つかりませんでした。　別条件で検索して下さい。", ""},
                      FallbackCase{"PrefixHasNoFallback", "ションション", 1,
                                   "見つかりませんでした。　別条件で検索して下さい。", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glossik::ui::test
