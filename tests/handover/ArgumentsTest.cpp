// The command line: the text, the two clipboard options, and Qt's options
// left for Qt instead of being taken for the text. And the text a look-up
// takes from it or from the selection.

#include "handover/CommandLine.h"
#include "handover/LookUpText.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glossik::ui {
namespace {

using Source = CommandLine::Source;

TEST(CommandLineTest, TextsOptionsAndQtOptions)
{
    const struct {
        QStringList arguments;
        Source source;
        const char* text;
        bool error;
    } cases[] = {
        {{}, Source::None, "", false},
        {{"word"}, Source::Text, "word", false},
        {{"用語"}, Source::Text, "用語", false},
        {{"--selection"}, Source::Selection, "", false},
        {{"--clipboard"}, Source::Clipboard, "", false},
        {{"-platform", "offscreen", "word"}, Source::Text, "word", false},
        {{"--platform", "xcb"}, Source::None, "", false},
        {{"-style", "Fusion", "-reverse", "--selection"}, Source::Selection, "", false},
        {{"-style=Fusion", "word"}, Source::Text, "word", false},
        {{"-display", ":1", "-name", "x", "-geometry", "10x10", "w"}, Source::Text, "w", false},
        {{"--", "-word"}, Source::Text, "-word", false},
        {{"-"}, Source::Text, "-", false},
        {{"two", "words"}, Source::None, "", true},
        {{"--selection", "--clipboard"}, Source::None, "", true},
        {{"--selection", "word"}, Source::None, "", true},
        {{"--bogus"}, Source::None, "", true},
        {{"-platform"}, Source::None, "", true},
        {{"--open"}, Source::None, "", false}, // a desktop entry's %F with no file
        {{"--open", "a.tsv"}, Source::Open, "", false},
        {{"--open", "a.tsv", "b b.tbx", "--", "-c.csv"}, Source::Open, "", false},
        {{"--open", "--selection", "a.tsv"}, Source::None, "", true},
        {{"--in-text", "文"}, Source::Text, "文", false},
        {{"--in-text", "--selection"}, Source::Selection, "", false},
        {{"--clipboard", "--in-text"}, Source::Clipboard, "", false},
        {{"--in-text"}, Source::None, "", true},
        {{"--in-text", "--open", "a.tsv"}, Source::None, "", true},
        {{"--in-text", "two", "words"}, Source::None, "", true},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
        if (c.error)
            continue;
        EXPECT_EQ(line.source, c.source);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(ParseCommandLine({"-display", ":3", "w"}).displayOption, QStringLiteral(":3"));
    EXPECT_EQ(ParseCommandLine({"-platform=offscreen"}).platformOption,
              QStringLiteral("offscreen"));
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"--in-text", "w"}).inText);
    EXPECT_FALSE(ParseCommandLine({"w"}).inText);
    // Files are named whole from the folder the command runs in, as given.
    const CommandLine open = ParseCommandLine({"--open", "a.tsv", "/g/b b.tbx", "--", "-c.csv"});
    EXPECT_EQ(open.files,
              QStringList({QDir::current().absoluteFilePath("a.tsv"), QStringLiteral("/g/b b.tbx"),
                           QDir::current().absoluteFilePath("-c.csv")}));
}

TEST(CommandLineTest, AFileNamedFromAFolderThatIsGoneIsAnError)
{
    // Its full name cannot be had; handed over as it stands, the window
    // would read another file of that name in its own folder.
    const QString before = QDir::currentPath();
    QTemporaryDir gone;
    ASSERT_TRUE(gone.isValid());
    ASSERT_TRUE(QDir::setCurrent(gone.path()));
    ASSERT_TRUE(QDir().rmdir(gone.path()));
    const CommandLine open = ParseCommandLine({"--open", "word.txt"});
    const CommandLine whole = ParseCommandLine({"--open", "/g/word.txt"});
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_FALSE(open.error.isEmpty()) << open.files.join(u' ').toStdString();
    EXPECT_TRUE(whole.error.isEmpty()) << whole.error.toStdString();
    EXPECT_EQ(whole.files, QStringList{QStringLiteral("/g/word.txt")});
}

// The first line is taken before the trimming, not after: "\nword" gives an empty text, because
// its first line is empty. U+2028 ends a line as "\n" does, and the wide space U+3000 is trimmed
// like any other.
TEST(LookUpTextTest, FirstLineTrimmed)
{
    const struct {
        QString raw;
        QString text;
    } cases[] = {
        {QStringLiteral("  word  "), QStringLiteral("word")},
        {QStringLiteral("word\nsecond line"), QStringLiteral("word")},
        {QStringLiteral("word\r\nsecond"), QStringLiteral("word")},
        {QStringLiteral("\tファイル\u3000\n"), QStringLiteral("ファイル")},
        {QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {QStringLiteral("\nword"), QString()},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookUpText(c.raw), c.text) << c.raw.toStdString();
    // A text that comes to nothing becomes NoText instead of a search for an empty string.
    EXPECT_EQ(TextMessage(QStringLiteral(" \n")).kind, HandOverMessage::Kind::NoText);
    EXPECT_EQ(TextMessage(QStringLiteral("w")),
              (HandOverMessage{HandOverMessage::Kind::Search, "w"}));
}

TEST(LookUpTextTest, ALongTextIsCutAtAWholeCharacter)
{
    // 10 MB on one line, as a whole selected file might be.
    const QString huge(10 * 1024 * 1024, u'a');
    EXPECT_EQ(LookUpText(huge).size(), kMaxLookUpChars);
    // A surrogate pair across the cut is left out whole.
    QString pairs = QString(kMaxLookUpChars - 1, u'a') + QString::fromUcs4(U"\U0002000B") + u'b';
    // The input is kMaxLookUpChars + 2 units long, and the limit falls between the two halves of
    // U+2000B. Dropping the pair whole leaves one unit less than the limit.
    const QString cut = LookUpText(pairs);
    EXPECT_EQ(cut.size(), kMaxLookUpChars - 1);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // U+FFFF takes three bytes in UTF-8, the most that one UTF-16 unit can need, so this is the
    // largest text a look-up can produce. FrameMessage answers an oversized text with an empty
    // array.
    EXPECT_FALSE(FrameMessage(TextMessage(QString(kMaxLookUpChars * 2, QChar(0xFFFF)))).isEmpty())
        << "the longest text, in 3-byte characters, must still fit a message";
}

// A paragraph is taken whole: line ends become blanks, so that offsets in
// it stay those of the text; only past 64 KiB of UTF-8 is it cut, at a
// whole character.
TEST(LookUpTextTest, AnInTextTextIsTakenWhole)
{
    const struct {
        QString raw;
        QString text;
    } cases[] = {
        {QStringLiteral("  印刷ジョブ  "), QStringLiteral("印刷ジョブ")},
        {QStringLiteral("one\ntwo\r\nthree"), QStringLiteral("one two  three")},
        {QStringLiteral("a\u2028b\u2029c\vd\fe"), QStringLiteral("a b c d e")},
        {QStringLiteral("\n\tword\n"), QStringLiteral("word")},
        {QStringLiteral(" \t\n "), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InTextText(c.raw), c.text) << c.raw.toStdString();
    EXPECT_EQ(InTextSearch(QStringLiteral(" \n")).kind, HandOverMessage::Kind::NoText);

    const auto bytes = [](const QString& text) { return text.toUtf8().size(); };
    EXPECT_EQ(InTextText(QString(kMaxInTextBytes, u'a')).size(), kMaxInTextBytes) << "not cut";
    EXPECT_EQ(bytes(InTextText(QString(kMaxInTextBytes + 1, u'a'))), kMaxInTextBytes);
    // 3-byte and 4-byte characters across the limit are left out whole.
    const QString kanji = InTextText(QString(kMaxInTextBytes, QChar(0x5370)));
    EXPECT_EQ(bytes(kanji), kMaxInTextBytes / 3 * 3);
    QString pairs;
    while (pairs.size() < kMaxInTextBytes)
        pairs += QString::fromUcs4(U"\U0002000B");
    const QString cut = InTextText(u'a' + pairs);
    EXPECT_EQ(bytes(cut), 1 + (kMaxInTextBytes - 1) / 4 * 4);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    EXPECT_FALSE(FrameMessage(InTextMessage(InTextSearch(u'x' + pairs))).isEmpty());
}

} // namespace
} // namespace glossik::ui
