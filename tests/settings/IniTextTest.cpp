// The settings file is read and written without QSettings, yet must stay the
// file QSettings reads and writes: each case here is checked against
// QSettings itself.

#include "IniText.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

namespace glossik {

void PrintTo(const IniValue& v, std::ostream* os)
{
    static const char* const kinds[] = {"Text", "EmptyBytes", "Other"};
    *os << kinds[int(v.kind)] << " \"" << v.text.toStdString() << '"';
}

namespace test {
namespace {

// What QSettings makes of a value, in the store's terms.
IniValue QSettingsValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return {IniValue::Kind::Text, value.toString()};
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return {IniValue::Kind::EmptyBytes, {}};
    return {};
}

class IniFiles : public ::testing::Test {
protected:
    // A fresh name for every file: QSettings caches files by name.
    QString freshFile(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("f%1.ini").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

struct ReadCase {
    const char* name;
    QByteArray ini;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniReadTest : public IniFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsEveryValueAsQSettingsDoes)
{
    const QSettings settings(freshFile(GetParam().ini), QSettings::IniFormat);
    const IniText ini = IniText::Parse(GetParam().ini);
    // Names QSettings lists but cannot look up are left out.
    QStringList expectedKeys = settings.allKeys();
    expectedKeys.removeIf([](const QString& key) { return !IniText::Reachable(key); });
    expectedKeys.sort();
    ASSERT_EQ(ini.Keys(), expectedKeys);
    for (const QString& key : expectedKeys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(ini.Value(key), QSettingsValue(settings.value(key)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[SECTION1]\nFILE=word.txt\nTOP=329\n"},
        ReadCase{"QuotesAndBlanks",
                 "[SECTION1]\nA = \"a\"b\"c\" \nB=\" x \"\nC=  y  \nD=\"a;b,c=d\"\n"},
        ReadCase{"Comments", "; top\n[SECTION1]\n;FILE=no\nFILE=yes ; trailing\nTOP=1;2\n"},
        ReadCase{"ContinuedLine", "[SECTION1]\nFILE=x\\\n y\nTOP=\"q\nr=1\"\n"},
        ReadCase{"CrLfAndBom", "\xEF\xBB\xBF[SECTION1]\r\nFILE=a\r\nTOP=2\r\n"},
        ReadCase{"Escapes", "[S]\na=\\x41\\101\\x4g\nb=\\0\\x31\nc=\\t\\n\\\"\\\\\\?\\'\\q\n"
                            "d=\\x263a\ne=\\\nf=\\x\n"},
        ReadCase{"Lists", "[S]\na=a,\nb= \"a\" , b\nc=\"a,b\"\nd=,\n"},
        ReadCase{"TypedValues",
                 "[S]\na=@String(abc)\nb=@Rect(1 2 3 4)\nc=@Rect(bad)\nd=@Size(1 2)\n"
                 "e=@Point(1 2)\nf=@Invalid()\ng=@@x\nh=@x\ni=@ByteArray()\nj=@DateTime(x)\n"
                 "k=@ByteArray(x)\nl=@ByteArray(x\nm=@Variant(\\0\\0\\0\\n\\0\\0\\0\\0)\n"
                 "n=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x2\\0x)\no=@Variant()\n"
                 "p=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        ReadCase{"LaterValueWins", "[SECTION1]\nFILE=a\nFILE=b\n[X]\nk=1\n[SECTION1]\nFILE=c\n"},
        ReadCase{"RootKeyWithGroup", "[SECTION1]\nFILE=in\n[General]\nSECTION1\\FILE=root\n"
                                     "SECTION1\\TOP=5\n"},
        ReadCase{"EscapedNames",
                 "[SECTION%31]\nFILE=a\n[%General]\nx=1\n[general]\ny=2\n[a%U3042]\n%U3044=3\n"},
        ReadCase{"Japanese", "[SECTION1]\nFILE=用語集.txt\n"},
        ReadCase{"BadUtf8", "[SECTION1]\nFILE=\xff\xfe\x80x\n"},
        ReadCase{"Garbage", QByteArray("\xff\xfe\x00\x01[\x00]]=\n==\n\x80\x81\x0d\xc3(", 18)},
        ReadCase{"UnterminatedQuote", "[SECTION1]\nFILE=\"abc\nTOP=1\n[X]\ny=2\n"},
        ReadCase{"UnclosedSection", "[SECTION1\nFILE=a\n[ B ] junk=1\nc=2\n"},
        ReadCase{"TrailingBackslash", "[SECTION1]\nFILE=a\\"},
        ReadCase{"NoLineEnd", "[SECTION1]\nFILE=a"},
        ReadCase{"EmptyAndEqualsOnly", "[SECTION1]\nFILE=\n=x\nTOP==\n"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    QString text;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniWriteTest : public IniFiles, public ::testing::WithParamInterface<WriteCase> {};

// The bytes are those QSettings writes for the same value, so a file passes
// unchanged between the two. (A typed value of another key is kept as it was
// stored, where QSettings would write some of them as plain text.)
TEST_P(IniWriteTest, WritesTheBytesQSettingsWrites)
{
    const QByteArray earlier = "[SECTION1]\nTOP=1\n[OTHER]\nk=a\\\n b\n";
    const QString path = freshFile(earlier);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SECTION1/FILE"), GetParam().text);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    IniText ini = IniText::Parse(earlier);
    ini.SetText(QStringLiteral("SECTION1/FILE"), GetParam().text);
    const QByteArray written = file.readAll();
    EXPECT_EQ(ini.Serialize(), written);
    // And it reads back as QSettings reads it back (not always the text
    // given: a lone surrogate comes back as U+FFFD).
    const QSettings again(freshFile(written), QSettings::IniFormat);
    EXPECT_EQ(IniText::Parse(written).Value(QStringLiteral("SECTION1/FILE")),
              QSettingsValue(again.value(QStringLiteral("SECTION1/FILE"))));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniWriteTest,
    ::testing::Values(
        WriteCase{"Empty", ""}, WriteCase{"Plain", "word.txt"}, WriteCase{"Japanese", "用語集.txt"},
        WriteCase{"Comma", "a,b"}, WriteCase{"Semicolon", "a;b"}, WriteCase{"Equals", "a=b"},
        WriteCase{"LeadingBlank", " lead"}, WriteCase{"TrailingBlank", "trail "},
        WriteCase{"At", "@x"}, WriteCase{"AtAt", "@@x"}, WriteCase{"LooksTyped", "@ByteArray(x)"},
        WriteCase{"Quote", "q\"uote"}, WriteCase{"Backslash", "back\\slash"},
        WriteCase{"Controls", QString::fromUtf8("\t\n\r\a\b\f\v\x01\x1f"
                                                "1\x7f")},
        WriteCase{"NulThenDigits", QString(QChar(0)) + "1af"},
        WriteCase{"Emoji", QString::fromUtf8("emoji 😀")},
        WriteCase{"LoneSurrogate", QString(QChar(0xD800)) + "x"}, WriteCase{"Brackets", "[x]%#"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A file name's bytes that are no UTF-8, as the window holds them (lone
// U+DC80-U+DCFF), are written as numbers and read back as they were, by
// QSettings too, where its own write would make them U+FFFD.
TEST_F(IniFiles, AFileNamesBytesThatAreNoUtf8ComeBack)
{
    const QString name = QStringLiteral("/g/caf") + QChar(0xDCE9) + QStringLiteral(".tsv") +
                         QChar(0xDC97) + QStringLiteral("1");
    IniText ini = IniText::Parse(QByteArray());
    ini.SetText(QStringLiteral("SECTION1/FILE"), name);
    const QByteArray written = ini.Serialize();
    EXPECT_TRUE(written.contains("\\xdce9")) << written.constData();
    EXPECT_EQ(IniText::Parse(written).Value(QStringLiteral("SECTION1/FILE")),
              (IniValue{IniValue::Kind::Text, name}));
    const QSettings again(freshFile(written), QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("SECTION1/FILE")).toString(), name);
}

} // namespace
} // namespace test
} // namespace glossik
