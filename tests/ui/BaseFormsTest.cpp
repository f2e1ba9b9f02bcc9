// Inflected forms in the window: the context menu's 活用形も検索, kept as
// BASE (a file without the key stays without it until it is turned on),
// the search trying the base form before the shorter texts with the status
// line's note after the described text, and a dictionary that cannot be
// read saying so while the plain search runs.

#include "WindowFixture.h"
#include "results/StringGrid.h"

#include <cstdlib>

namespace glossik::ui::test {
namespace {

class BaseFormsTest : public WindowFixture {};

struct KeyCase {
    const char* name;
    QByteArray ini;      // besides FILE
    bool toggle;         // the item chosen once
    bool checked;        // afterwards
    const char* written; // BASE as the closing writes it, null: absent
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class BaseFormsKeyTest : public BaseFormsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BaseFormsKeyTest, RoundTrip)
{
    const KeyCase& c = GetParam();
    WriteIni("FILE=word.txt\n" + c.ini);
    TFZel& form = Open();
    if (c.toggle) {
        form.BaseForms1->trigger();
        QCoreApplication::processEvents(); // the menu's commands are queued
    }
    EXPECT_EQ(form.BaseForms1->isChecked(), c.checked);
    ASSERT_TRUE(form.close());
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.contains(QStringLiteral("SECTION1/BASE")), c.written != nullptr);
    if (c.written) {
        EXPECT_EQ(IniValue(QStringLiteral("BASE")), QLatin1String(c.written));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseFormsKeyTest,
                         ::testing::Values(KeyCase{"NoKeyStaysWithout", "", false, false, nullptr},
                                           KeyCase{"NoKeyTurnedOn", "", true, true, "1"},
                                           KeyCase{"OnRead", "BASE=1\n", false, true, "1"},
                                           KeyCase{"TurnedOffKeepsTheKey", "BASE=1\n", true, false,
                                                   "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

const char kGlossary[] = "削除 remove\r\n削除する delete\r\n書く write\r\nrestart reboot\r\n";

struct SearchCase {
    const char* name;
    const char* base; // BASE
    const char* typed;
    const char* first;  // the first hit's first field
    const char* status; // the status line, whole
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BaseFormsSearchTest : public BaseFormsTest,
                            public ::testing::WithParamInterface<SearchCase> {};

TEST_P(BaseFormsSearchTest, FindsAndSays)
{
    const SearchCase& c = GetParam();
    WriteTerms(Cp932(kGlossary));
    WriteIni("FILE=word.txt\nBASE=" + QByteArray(c.base) + "\n");
    TFZel& form = Open();
    Search(QString::fromUtf8(c.typed));
    ASSERT_GT(unit_->HitCount, 0) << form.Lb_ex->text().toStdString();
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QString::fromUtf8(c.first));
    EXPECT_EQ(form.Lb_ex->text(), QString::fromUtf8(c.status));
}

const SearchCase kSearches[] = {
    // Off, the fallback's 削除 (a shorter text) finds both, as before.
    {"OffIsThePlainSearch", "0", "削除しました", "削除", "2件検索されました。"},
    {"Polite", "1", "削除しました", "削除する", "1件検索されました。（活用形「削除する」で検索）"},
    {"Passive", "1", "書かれていた", "書く", "1件検索されました。（活用形「書く」で検索）"},
    {"English", "1", "restarted", "restart", "1件検索されました。（活用形「restart」で検索）"},
    // The text itself finds it: no base form is tried, nothing is added.
    {"FoundAsTyped", "1", "削除する", "削除する", "1件検索されました。"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BaseFormsSearchTest, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseFormsTest, AnUnreadableDictionarySaysSoAndThePlainSearchRuns)
{
    // Each test is a process of its own, so the analysers are set up here.
    const QString empty = work_.filePath(QStringLiteral("no-dictionary"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ::setenv("GLOSSIK_MECAB_DIC", QFile::encodeName(empty).constData(), 1);
    WriteTerms(Cp932(kGlossary));
    WriteIni("FILE=word.txt\nBASE=1\n");
    TFZel& form = Open();
    Search(QStringLiteral("削除しました"));
    ::unsetenv("GLOSSIK_MECAB_DIC");
    EXPECT_EQ(unit_->HitCount, 2);
    EXPECT_TRUE(
        form.Lb_ex->text().startsWith(QStringLiteral("2件検索されました。（活用形は使えません: ")))
        << form.Lb_ex->text().toStdString();
}

} // namespace
} // namespace glossik::ui::test
