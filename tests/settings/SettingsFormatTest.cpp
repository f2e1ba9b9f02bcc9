// The settings file's text, byte for byte: existing files read as they
// always have, and each kind of text is written as it always has been, so
// that files pass unchanged between this version, older ones and other
// programs reading the INI text QSettings writes.

#include "RegIniFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace glossik::test {
namespace {

// Checks how RegIniFile reads and writes INI text, using real files in a temporary folder. Both
// suites share one fixture, which points QSettings' user INI path at that folder before a store is
// built, so KeyPath resolves to the file the helpers handle as raw bytes. Read cases put bytes in
// place, look up keys and then check that the file is unchanged. Write cases store one text in a
// prepared file, compare the whole file with the expected bytes and read the value back.
const QString KeyPath = QStringLiteral("mivo\\glossik");
// This and Absent travel in the same QString as real values, so no case may store either text as
// its data.
const QString NotText = QStringLiteral("<not text>");
// Handed to ReadString as the default, which keeps a missing key apart from one stored empty, such
// as "FILE=", which reads as "".
const QString Absent = QStringLiteral("<absent>");

class SettingsFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // The path is process-wide and affects only QSettings objects made afterwards, so each
        // test has to set it to its own folder before using a store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.path());
        // QFile does not create missing parent folders, so writeIni would fail to open its file
        // without this.
        ASSERT_TRUE(QDir().mkpath(home_.path() + "/mivo"));
    }

    // Must stay in step with KeyPath: the part before the backslash is the folder, the part after
    // it the file's base name.
    QString iniPath() const { return home_.path() + "/mivo/glossik.ini"; }

    // A failed ASSERT leaves only this helper, not the calling test, which then runs on and fails
    // in its own checks. The file is closed on return, so the bytes are out before a store opens
    // it.
    void writeIni(const QByteArray& bytes) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // "SECTION/NAME" as the store reads it: its text, NotText or Absent.
    static QString read(const QString& key)
    {
        // Splits at the last slash: in "SECTION1/FILE" it is at 8, giving section "SECTION1" and
        // name "FILE". A key without a slash gives -1, which first() does not accept, so every
        // case key needs one.
        const qsizetype slash = key.lastIndexOf(u'/');
        try {
            return RegIniFile(KeyPath).ReadString(key.first(slash), key.sliced(slash + 1), Absent);
        } catch (const ERegistryException&) {
            // Whatever the reason for an ERegistryException, it ends up as NotText; other
            // exceptions escape and fail the test.
            return NotText;
        }
    }

    QTemporaryDir home_;
};

struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in its suite and hold only
    // characters GoogleTest accepts there, with no blanks or dashes.
    const char* name;
    // A plain literal ends at its first NUL, which is why the Garbage case passes its length, 18,
    // explicitly.
    QByteArray ini;
    std::vector<std::pair<QString, QString>> values; // key, what it reads as
};

// GoogleTest finds this by the argument's namespace and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only GetParam; TestWithParam would bring in a second Test base beside
// the fixture's.
class ReadFormatTest : public SettingsFormat, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFormatTest, ReadsEveryValueAsBefore)
{
    writeIni(GetParam().ini);
    for (const auto& [key, expected] : GetParam().values) {
        SCOPED_TRACE(key.toStdString());
        // Compared as std::string so that a failure prints readable UTF-8.
        EXPECT_EQ(read(key).toStdString(), expected.toStdString());
    }
    // Looking values up must not rewrite the file, however malformed it is.
    EXPECT_EQ(readIni(), GetParam().ini);
}

// In Escapes, \x41 and octal \101 both give "A", while \x4g stops at the "g" and gives the
// character 4 followed by "g". The backslash ending line e joins the next line to it, so e reads
// "f=" and no key f exists. An unquoted comma makes a list, hence NotText, but a quoted one is
// plain text. In RootKeyWithGroup the section's own FILE beats the root key although that comes
// later, and TOP is still found through the root.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadFormatTest,
    ::testing::Values(
        ReadCase{
            "Plain",
            "[SECTION1]\nFILE=word.txt\nTOP=329\n",
            {{"SECTION1/FILE", "word.txt"}, {"SECTION1/TOP", "329"}, {"SECTION1/LEF", Absent}}},
        ReadCase{"QuotesAndBlanks",
                 "[SECTION1]\nA = \"a\"b\"c\" \nB=\" x \"\nC=  y  \nD=\"a;b,c=d\"\n",
                 {{"SECTION1/A", "abc"},
                  {"SECTION1/B", " x "},
                  {"SECTION1/C", "y"},
                  {"SECTION1/D", "a;b,c=d"}}},
        ReadCase{"Comments",
                 "; top\n[SECTION1]\n;FILE=no\nFILE=yes ; trailing\nTOP=1;2\n",
                 {{"SECTION1/FILE", "yes"}, {"SECTION1/TOP", "1"}}},
        ReadCase{"ContinuedLine",
                 "[SECTION1]\nFILE=x\\\n y\nTOP=\"q\nr=1\"\n",
                 {{"SECTION1/FILE", "x y"}, {"SECTION1/TOP", "q\nr=1"}}},
        ReadCase{"CrLfAndBom",
                 "\xEF\xBB\xBF[SECTION1]\r\nFILE=a\r\nTOP=2\r\n",
                 {{"SECTION1/FILE", "a"}, {"SECTION1/TOP", "2"}}},
        ReadCase{"Escapes",
                 "[S]\na=\\x41\\101\\x4g\nb=\\0\\x31\nc=\\t\\n\\\"\\\\\\?\\'\\q\n"
                 "d=\\x263a\ne=\\\nf=\\x\n",
                 {{"S/a", "AA\x04g"},
                  {"S/b", ""},
                  {"S/c", "\t\n\"\\?'"},
                  {"S/d", "☺"},
                  {"S/e", "f="},
                  {"S/f", Absent}}},
        ReadCase{"Lists",
                 "[S]\na=a,\nb= \"a\" , b\nc=\"a,b\"\nd=,\n",
                 {{"S/a", NotText}, {"S/b", NotText}, {"S/c", "a,b"}, {"S/d", NotText}}},
        ReadCase{"TypedValues",
                 "[S]\na=@String(abc)\nb=@Rect(1 2 3 4)\nc=@Rect(bad)\nd=@Size(1 2)\n"
                 "e=@Point(1 2)\nf=@Invalid()\ng=@@x\nh=@x\ni=@ByteArray()\nj=@DateTime(x)\n"
                 "k=@ByteArray(x)\nl=@ByteArray(x\nm=@Variant(\\0\\0\\0\\n\\0\\0\\0\\0)\n"
                 "n=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x2\\0x)\no=@Variant()\n"
                 "p=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n",
                 {{"S/a", "abc"},
                  {"S/b", NotText},
                  {"S/c", "@Rect(bad)"},
                  {"S/d", NotText},
                  {"S/e", NotText},
                  {"S/f", NotText},
                  {"S/g", "@x"},
                  {"S/h", "@x"},
                  {"S/i", ""},
                  {"S/j", NotText},
                  {"S/k", NotText},
                  {"S/l", "@ByteArray(x"},
                  {"S/m", ""},
                  {"S/n", "x"},
                  {"S/o", NotText},
                  {"S/p", NotText}}},
        ReadCase{"LaterValueWins",
                 "[SECTION1]\nFILE=a\nFILE=b\n[X]\nk=1\n[SECTION1]\nFILE=c\n",
                 {{"SECTION1/FILE", "c"}, {"X/k", "1"}}},
        ReadCase{"RootKeyWithGroup",
                 "[SECTION1]\nFILE=in\n[General]\nSECTION1\\FILE=root\nSECTION1\\TOP=5\n",
                 {{"SECTION1/FILE", "in"}, {"SECTION1/TOP", "5"}}},
        ReadCase{"EscapedNames",
                 "[SECTION%31]\nFILE=a\n[%General]\nx=1\n[general]\ny=2\n[a%U3042]\n%U3044=3\n",
                 {{"SECTION1/FILE", "a"}, {"General/x", "1"}, {"aあ/い", "3"}}},
        ReadCase{"Japanese", "[SECTION1]\nFILE=用語集.txt\n", {{"SECTION1/FILE", "用語集.txt"}}},
        ReadCase{"BadUtf8",
                 "[SECTION1]\nFILE=\xff\xfe\x80x\n",
                 {{"SECTION1/FILE", "\uFFFD\uFFFD\uFFFDx"}}},
        ReadCase{"Garbage",
                 QByteArray("\xff\xfe\x00\x01[\x00]]=\n==\n\x80\x81\x0d\xc3(", 18),
                 {{"SECTION1/FILE", Absent}}},
        ReadCase{"UnterminatedQuote",
                 "[SECTION1]\nFILE=\"abc\nTOP=1\n[X]\ny=2\n",
                 {{"SECTION1/FILE", "abc\nTOP=1\n[X]\ny=2\n"},
                  {"SECTION1/TOP", Absent},
                  {"X/y", Absent}}},
        ReadCase{"UnclosedSection",
                 "[SECTION1\nFILE=a\n[ B ] junk=1\nc=2\n",
                 {{"SECTION1/FILE", "a"}, {"B/c", "2"}}},
        ReadCase{"TrailingBackslash", "[SECTION1]\nFILE=a\\", {{"SECTION1/FILE", "a"}}},
        ReadCase{"NoLineEnd", "[SECTION1]\nFILE=a", {{"SECTION1/FILE", "a"}}},
        ReadCase{"EmptyAndEqualsOnly",
                 "[SECTION1]\nFILE=\n=x\nTOP==\n",
                 {{"SECTION1/FILE", ""}, {"SECTION1/TOP", "="}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    QString text;
    QByteArray stored; // the text after "FILE="
    QString readBack;  // not always the text given: a lone surrogate comes back as U+FFFD
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteFormatTest : public SettingsFormat, public ::testing::WithParamInterface<WriteCase> {};

// Sections in name order, names sorted in each, other values kept (here one
// continued over two lines, written back on one).
TEST_P(WriteFormatTest, WritesTheBytesAsBefore)
{
    // SECTION1 stands before OTHER here but after it in the expected text, and FILE is new, so the
    // sorting and the insertion both show.
    writeIni("[SECTION1]\nTOP=1\n[OTHER]\nk=a\\\n b\n");
    // The store lasts only for this statement, so its destructor has run before the bytes are
    // compared.
    RegIniFile(KeyPath).WriteString("SECTION1", "FILE", GetParam().text);
    EXPECT_EQ(
        readIni().toStdString(),
        ("[OTHER]\nk=a b\n\n[SECTION1]\nFILE=" + GetParam().stored + "\nTOP=1\n").toStdString());
    EXPECT_EQ(read("SECTION1/FILE").toStdString(), GetParam().readBack.toStdString());
    EXPECT_EQ(read("OTHER/k"), "a b");
}

// Commas, semicolons, equals signs and outer blanks put the text in quotes, whereas an inner quote
// or backslash is only escaped. A leading @ is doubled so that it does not read as a typed value.
// In Controls the "1" after \x1f is written \x31, because a bare digit would be taken into the hex
// escape as \x1f1; the C++ literal is split at the same spot for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteFormatTest,
    ::testing::Values(
        WriteCase{"Empty", "", "", ""}, WriteCase{"Plain", "word.txt", "word.txt", "word.txt"},
        WriteCase{"Japanese", "用語集.txt", "用語集.txt", "用語集.txt"},
        WriteCase{"Comma", "a,b", "\"a,b\"", "a,b"},
        WriteCase{"Semicolon", "a;b", "\"a;b\"", "a;b"},
        WriteCase{"Equals", "a=b", "\"a=b\"", "a=b"},
        WriteCase{"LeadingBlank", " lead", "\" lead\"", " lead"},
        WriteCase{"TrailingBlank", "trail ", "\"trail \"", "trail "},
        WriteCase{"At", "@x", "@@x", "@x"}, WriteCase{"AtAt", "@@x", "@@@x", "@@x"},
        WriteCase{"LooksTyped", "@ByteArray(x)", "@@ByteArray(x)", "@ByteArray(x)"},
        WriteCase{"Quote", "q\"uote", "q\\\"uote", "q\"uote"},
        WriteCase{"Backslash", "back\\slash", "back\\\\slash", "back\\slash"},
        WriteCase{"Controls",
                  QString::fromUtf8("\t\n\r\a\b\f\v\x01\x1f"
                                    "1\x7f"),
                  "\\t\\n\\r\\a\\b\\f\\v\\x1\\x1f\\x31\x7f",
                  QString::fromUtf8("\t\n\r\a\b\f\v\x01\x1f"
                                    "1\x7f")},
        // Marked as a string because of the NUL, which ends the text read.
        WriteCase{"NulThenDigits", QString(QChar(0)) + "1af", "@String(\\0\\x31\\x61\\x66)", ""},
        WriteCase{"Emoji", QString::fromUtf8("emoji 😀"), "emoji 😀", QString::fromUtf8("emoji 😀")},
        WriteCase{"LoneSurrogate", QString(QChar(0xD800)) + "x", "\xEF\xBF\xBDx", "\uFFFDx"},
        WriteCase{"Brackets", "[x]%#", "[x]%#", "[x]%#"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace glossik::test
