// The language the window speaks: the rule that picks it from the
// environment, the window itself as the language the run was started under
// (LANGUAGE=en, LANG=ja_JP.UTF-8, LC_ALL=C) gives its texts, and the English
// translation true to the form of its sources.

#include "WindowFixture.h"
#include "app/UiLanguage.h"
#include "window/FormLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace glossik::ui::test {

// Set by main from its argument: the language this run expects to see.
extern UiLanguage gExpected;

namespace {

// One row of the table: the variables a run is pretended to have, and the language the rule must
// pick from them alone.
struct LanguageCase {
    const char* name;
    QMap<QByteArray, QByteArray> environment;
    UiLanguage expected;
};

class UiLanguageTable : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(UiLanguageTable, FirstSetVariableDecides)
{
    const LanguageCase& c = GetParam();
    // The rule reads its variables through this callback, so the process's real environment plays
    // no part and the table holds in a run of either language. value() gives an empty array for a
    // name the map lacks, so to the rule an unset variable and an empty one look alike.
    EXPECT_EQ(ChosenUiLanguage([&c](const char* name) { return c.environment.value(name); }),
              c.expected);
}

constexpr UiLanguage kJa = UiLanguage::Japanese;
constexpr UiLanguage kEn = UiLanguage::English;

// The rows pin the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. The first with a value decides even
// when it decides against English: LC_ALL=C beats LC_MESSAGES=en_US and gives Japanese. LANGUAGE
// is a colon-separated list of which the first non-empty entry counts, so ":en" is English,
// "fr:en" is Japanese, and "::" holds no entry and leaves the choice to LANG.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLanguageTable,
    ::testing::Values(
        LanguageCase{"NothingSet", {}, kJa},
        LanguageCase{"LangEnglish", {{"LANG", "en_US.UTF-8"}}, kEn},
        LanguageCase{"LangBareEn", {{"LANG", "en"}}, kEn},
        LanguageCase{"LangBritishModifier", {{"LANG", "en_GB.UTF-8@euro"}}, kEn},
        LanguageCase{"LangEnQuot", {{"LANG", "en@quot"}}, kEn},
        LanguageCase{"LangJapanese", {{"LANG", "ja_JP.UTF-8"}}, kJa},
        LanguageCase{"LangC", {{"LANG", "C"}}, kJa},
        LanguageCase{"LangCUtf8", {{"LANG", "C.UTF-8"}}, kJa},
        LanguageCase{"LangPosix", {{"LANG", "POSIX"}}, kJa},
        LanguageCase{"LangGerman", {{"LANG", "de_DE.UTF-8"}}, kJa},
        // Names that only begin like English.
        LanguageCase{"LangEnglishWord", {{"LANG", "english"}}, kJa},
        LanguageCase{"LangEnWithoutSeparator", {{"LANG", "enUS"}}, kJa},
        LanguageCase{"LangUpperCase", {{"LANG", "EN_US"}}, kJa},
        LanguageCase{"LcMessagesBeforeLang", {{"LC_MESSAGES", "en_US"}, {"LANG", "ja_JP"}}, kEn},
        LanguageCase{"LcMessagesJapaneseOverEnglishLang",
                     {{"LC_MESSAGES", "ja_JP"}, {"LANG", "en_US"}},
                     kJa},
        LanguageCase{"LcAllBeforeLcMessages", {{"LC_ALL", "C"}, {"LC_MESSAGES", "en_US"}}, kJa},
        LanguageCase{"LcAllEnglish", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, kEn},
        LanguageCase{"EmptyCountsAsUnset",
                     {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US"}},
                     kEn},
        LanguageCase{"LanguageBeforeLcAll", {{"LANGUAGE", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, kEn},
        LanguageCase{"LanguageJapaneseOverEnglishLcAll",
                     {{"LANGUAGE", "ja"}, {"LC_ALL", "en_US.UTF-8"}},
                     kJa},
        LanguageCase{"LanguageListFirstEntryEnglish", {{"LANGUAGE", "en_GB:ja"}}, kEn},
        LanguageCase{"LanguageListFirstEntryOther", {{"LANGUAGE", "fr:en"}}, kJa},
        LanguageCase{"LanguageListEmptyFirstEntry", {{"LANGUAGE", ":en"}}, kEn},
        LanguageCase{"LanguageListTrailingColon", {{"LANGUAGE", "en_US:"}}, kEn},
        // Bytes that are no locale name: English only where "en" leads.
        LanguageCase{"BadBytesBeforeEn",
                     {{"LANG", "\xff"
                               "en_US"}},
                     kJa},
        LanguageCase{"BadBytesAfterEn", {{"LANG", "en_\xff\xfe"}}, kEn},
        LanguageCase{
            "LanguageOnlyColonsFallsThrough", {{"LANGUAGE", "::"}, {"LANG", "en_US.UTF-8"}}, kEn}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
        // GoogleTest builds the test's name from this, so each row's name must be unique and hold
        // just letters, digits and underscores.
        return std::string(info.param.name);
    });

// The texts of one language, written out here rather than taken from the
// translation, so a lost or wrong translation shows.
struct WindowTexts {
    QString title;
    // In the order in which the test looks the items up by object name; the two lists must change
    // together.
    QStringList menu;
    QString prompt;
    QString oneFound;
    QString notFound;
    // Names the mode a click would change to, not the one the window starts in.
    QString modeHint;
    QString searchBoxName;
    QString dialogTitle;
    QStringList dialogLabels;
    QString cancel; // Qt's own text
};

// The fields are filled by position and most are plain strings, so two swapped texts would still
// compile; keep the order of WindowTexts in both lists.
WindowTexts Expected(UiLanguage language)
{
    if (language == UiLanguage::English)
        return {"Glossary Search",
                {"&Search", "Search &Again", "&Incremental Search", "Clear Search &History",
                 "Show &Details", "&Open…", "&Add a Term…", "TBX &languages…", "&Minimise",
                 "&Quit"},
                "Enter a text to search for.",
                "1 found.",
                "Nothing found. Try another search.",
                "Change to prefix search",
                "Search text",
                "Add a Term",
                {"&Source:", "&Target:", "&Comment:"},
                "Cancel"};
    // The space after the first sentence of the not-found text is a full-width one and is compared
    // as such.
    return {"用語検索",
            {"検索(&S)", "再検索(&R)", "逐次検索(&I)", "検索履歴を消去(&H)", "詳細を表示(&D)",
             "開く(&O)", "用語を追加(&A)…", "TBXの言語(&L)…", "最小化(&M)", "閉じる(&Q)"},
            "検索文字列を入力して下さい。",
            "1件検索されました。",
            "見つかりませんでした。　別条件で検索して下さい。",
            "前方検索に変更",
            "検索文字列",
            "用語を追加",
            {"原語(&S)", "訳語(&T)", "コメント(&C)"},
            "キャンセル"};
}

class WindowLanguage : public WindowFixture {};

// Readable in a failure's message.
std::string Shown(const QString& text)
{
    return text.toStdString();
}
std::string Shown(const QStringList& texts)
{
    // Joined into one string, a missing, extra or misplaced item shows in the failure beside its
    // neighbours.
    return texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowLanguage, MenuStatusLineAndDialogSpeakTheChosenLanguage)
{
    // A process speaks one language, fixed at its start, so each run checks one set of texts; the
    // other needs a run with the other argument.
    const WindowTexts expected = Expected(gExpected);
    // One term, so that the search for "apple" gives the count of 1 in the expected text and "zzz"
    // gives none.
    WriteTerms("apple\tりんご\r\n");
    TFZel& form = Open();
    EXPECT_EQ(Shown(form.windowTitle()), Shown(expected.title));
    EXPECT_EQ(Shown(QApplication::applicationDisplayName()), Shown(expected.title));
    QStringList menu;
    for (const char* name : {"Find1", "R1", "Inc1", "History1", "Detail1", "Open1", "AddTerm1",
                             "TbxLanguages1", "M1", "Close1"}) {
        const auto* item = form.PopupMenu1->findChild<QAction*>(QLatin1String(name));
        // A missing item leaves a marker in the list instead of a null dereference, so the
        // comparison below names what is gone.
        menu << (item ? item->text() : QStringLiteral("<no %1>").arg(QLatin1String(name)));
    }
    EXPECT_EQ(Shown(menu), Shown(expected.menu));
    EXPECT_EQ(Shown(form.Lb_ex->text()), Shown(expected.prompt));
    EXPECT_EQ(Shown(form.Sb2->Hint()), Shown(expected.modeHint));
    EXPECT_EQ(Shown(form.Edit1->accessibleName()), Shown(expected.searchBoxName));
    Search(QStringLiteral("apple"));
    EXPECT_EQ(Shown(form.Lb_ex->text()), Shown(expected.oneFound));
    Search(QStringLiteral("zzz"));
    EXPECT_EQ(Shown(form.Lb_ex->text()), Shown(expected.notFound));

    // The dialog as the user meets it, read while it is open.
    QString title;
    QStringList labels;
    QString cancel;
    // AskForTerm does not return while its dialog is open, so the reading is done by a timer that
    // fires in the dialog's own event loop. It has to be started before the call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Null until the dialog is up; the next tick, 10 ms later, looks again.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, so that no later tick reads the dialog a second time and doubles the
        // labels.
        poll.stop();
        title = dialog->windowTitle();
        if (auto* layout = dialog->findChild<QFormLayout*>())
            for (int row = 0; row < layout->rowCount(); ++row)
                if (QLayoutItem* label = layout->itemAt(row, QFormLayout::LabelRole))
                    labels << qobject_cast<QLabel*>(label->widget())->text();
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            cancel = box->button(QDialogButtonBox::Cancel)->text();
        // Ends the dialog's loop as Cancel would; without it AskForTerm would wait for a user and
        // the test would hang. This is also why the call below must give no value.
        dialog->reject();
    });
    poll.start(10);
    EXPECT_FALSE(AskForTerm(&form, {}).has_value());
    EXPECT_EQ(Shown(title), Shown(expected.dialogTitle));
    EXPECT_EQ(Shown(labels), Shown(expected.dialogLabels));
    EXPECT_EQ(Shown(cancel), Shown(expected.cancel));
}

} // namespace
} // namespace glossik::ui::test

namespace glossik::ui::test {
namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
};

// Reads the translation file in one pass and leans on the order of its elements: a context's name
// comes before its messages, and a source before its translation. The last name read therefore
// holds for each message until the next one, and a translation belongs to the message added last.
QList<Message> TranslationMessages()
{
    QFile file(QStringLiteral(GLOSSIK_TS_FILE));
    // EXPECT, as an ASSERT cannot be used in a function that returns a value; the caller's check
    // for an empty list stops the test instead.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << GLOSSIK_TS_FILE;
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            messages.append({context, xml.readElementText(), {}});
        else if (xml.name() == QLatin1String("translation") && !messages.isEmpty())
            messages.back().translation = xml.readElementText();
    }
    // A parse error also ends the loop above, so without this check a file broken halfway would
    // pass with the messages before the break.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// What a translation must keep of its source: the arguments, whether there
// is a shortcut letter, the line breaks, and an open dialog filter's patterns.
QString Shape(const Message& message, const QString& text)
{
    QStringList parts;
    static const QRegularExpression argument(QStringLiteral("%\\d"));
    for (auto m = argument.globalMatch(text); m.hasNext();)
        parts << m.next().captured();
    // A translation may put its arguments in another order: "%1 / %2" and "%2 / %1" both give "%1
    // %2". Sorted before the counts are added, so that those keep their places.
    parts.sort();
    // "&&" is a literal ampersand, not a shortcut, and is taken out of a copy before counting.
    // "検索(&S)" and "&Search" both count 1, whichever letter they use.
    parts << QString::number(QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&')));
    parts << QString::number(text.count(QLatin1Char('\n')));
    // The patterns must be the same to the letter, so the text from its last opening parenthesis
    // on becomes part of the shape.
    if (message.context == QLatin1String("OpenDialog"))
        parts << text.mid(text.lastIndexOf(QLatin1Char('(')));
    return parts.join(QLatin1Char(' '));
}

TEST(Translation, EveryTextKeepsTheShapeOfItsSource)
{
    const QList<Message> messages = TranslationMessages();
    // With no messages the loop would check nothing and the test would pass.
    ASSERT_FALSE(messages.isEmpty());
    for (const Message& message : messages) {
        SCOPED_TRACE((message.context + QLatin1String(": ") + message.source).toStdString());
        // Checked apart from the shape: a source without arguments, shortcut or line break has the
        // shape "0 0", and so has an empty translation.
        EXPECT_FALSE(message.translation.isEmpty());
        EXPECT_EQ(Shape(message, message.translation).toStdString(),
                  Shape(message, message.source).toStdString());
    }
}

} // namespace
} // namespace glossik::ui::test
