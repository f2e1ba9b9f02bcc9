/*
 * Runs the settings read and write passes against real INI files in a throwaway folder and
 * compares returned values, exception messages, file bytes and folder contents. An environment
 * registered at start-up redirects the default configuration folder; the common fixture then gives
 * each test its own one, in which helpers plant a file or node before a pass and inspect it
 * afterwards. Tables of named cases drive most of the tests. Later tests bring in process-wide or
 * kernel state, such as size limits, alarms, locks, forked writers and private mounts, which has
 * to be undone or confined before the next test runs.
 */
#include "PrivateMounts.h"
#include "RegIniFile.h"
#include "SettingsFile.h"
#include "SettingsPasses.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <sched.h>
#include <thread>

// GoogleTest finds PrintTo through the namespace of the argument's type. QString lives in the
// global namespace, so this overload has to stand here, outside glossik, for a failed comparison
// to show readable text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Bytes go out unescaped, so the line breaks of a compared INI text appear as real line breaks in
// a failure message.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace glossik {

// EXPECT_EQ on whole settings depends on this operator, found through namespace glossik. A field
// added to StoredSettings must be compared here as well, or the tests would pass whatever it
// holds.
bool operator==(const StoredSettings& a, const StoredSettings& b)
{
    return a.TermFileName == b.TermFileName && a.Top == b.Top && a.Left == b.Left &&
           a.PrefixMode == b.PrefixMode;
}

// The order is file name, Top, Left, PrefixMode, the same as in the brace initialisers of the
// tests. It is not the order of the stored file, where LEF and NOR come before TOP.
void PrintTo(const StoredSettings& s, std::ostream* os)
{
    *os << "{\"" << s.TermFileName.toStdString() << "\", " << s.Top << ", " << s.Left << ", "
        << s.PrefixMode << '}';
}

namespace test {
namespace {

// A store opened on this key works on mivo/glossik.ini below the configured folder: the part
// before the backslash is the folder, the part after it the file's base name. Tests that plant a
// file with writeIni and then open a RegIniFile rely on that.
const QString KeyPath = QStringLiteral("mivo\\glossik");
const QString Section = QStringLiteral("SECTION1");
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// Points the default configuration folder at a throwaway one before the first
// QSettings is made, so that nothing here can reach the real user's file even
// where a test forgets its own folder.
class ConfigHomeEnvironment : public ::testing::Environment {
public:
    // The variable has to be set before the probe below, because QSettings works out its default
    // folder once and keeps it. A fatal failure here makes GoogleTest skip the tests, so none of
    // them runs against an unredirected folder.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
        // Asks QSettings itself which file it would use. If an earlier QSettings had already fixed
        // the default folder, the name would differ and the run would stop here.
        const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "mivo", "glossik");
        ASSERT_EQ(probe.fileName(), home_.path() + "/mivo/glossik.ini");
    }

private:
    // Must outlive the tests, since the variable keeps naming its path. It is removed when
    // GoogleTest deletes the environment, which it owns once registered.
    QTemporaryDir home_;
};

// The call runs during static initialisation, before RUN_ALL_TESTS, which is what gets the
// environment's SetUp called ahead of the first test. The pointer itself is never used and must
// not be deleted.
[[maybe_unused]] ::testing::Environment* const configHome =
    ::testing::AddGlobalTestEnvironment(new ConfigHomeEnvironment);

// Each test gets a folder of its own: QSettings keeps its default folders per
// process, so the folder is set directly rather than through the environment.
class SettingsStore : public ::testing::Test {
protected:
    // setPath holds for the whole process but only for QSettings objects made afterwards, so it
    // comes before the probe. Each test's SetUp overwrites the path left by the one before, whose
    // folder is already gone.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.path());
        const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "mivo", "glossik");
        ASSERT_EQ(probe.fileName(), iniPath());
    }

    // SetUp does not create this folder. Tests of a first run depend on its absence, and the
    // others create it through writeIni, mkpath or a pass.
    QString folderPath() const { return home_.path() + "/mivo"; }
    QString iniPath() const { return folderPath() + "/glossik.ini"; }

    // Opening with WriteOnly truncates, so an earlier file is replaced whole. The file is closed
    // on return, before a pass can read it. A failed ASSERT leaves just this helper and marks the
    // test failed; the caller still runs on.
    void writeIni(const QByteArray& text) const
    {
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    // The marker keeps an absent file distinct from an empty one, so a comparison cannot pass by
    // mistaking one for the other.
    QByteArray readIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // QDir::System is needed to list FIFOs, sockets, devices and dangling links, and Hidden to
    // catch dot files. A folder that does not exist gives an empty list too, so a test that cares
    // has to check for the folder separately.
    QStringList folderEntries() const
    {
        return QDir(folderPath())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Every path under the test's folder with its kind and content, to show
    // that a failed write pass changed nothing and left no stray files.
    QStringList tree() const
    {
        // Each entry becomes one line: a folder's path with a slash added, or a file's path
        // followed by its bytes in hex. Hex keeps line breaks and unprintable bytes from blurring
        // the comparison of two snapshots.
        QStringList lines;
        QDirIterator it(home_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString line = info.filePath();
            if (info.isDir()) {
                line += u'/';
            } else {
                QFile file(info.filePath());
                line += u' ' + QString::fromLatin1(
                                   (file.open(QIODevice::ReadOnly) ? file.readAll() : "?").toHex());
            }
            lines << line;
        }
        // QDirIterator promises no order, so two walks over the same unchanged tree could
        // otherwise compare as different.
        lines.sort();
        return lines;
    }

    // GoogleTest builds a new fixture object for each test, so each gets a new folder, deleted
    // with its contents at the end. Tests also use the space beside mivo, for link targets and
    // copies that must not show up in folderEntries.
    QTemporaryDir home_;
};

// Turns the outcome into text so that one EXPECT_EQ covers the right message, a wrong message and
// no exception. Exceptions of other types are not caught and fail the test through GoogleTest.
// Tests that expect success compare with the marker.
template <class F> QString thrownMessage(F&& f)
{
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.message();
    }
    return QStringLiteral("<nothing thrown>");
}

// A message as expected, with "{home}" standing for the test's folder.
QString atHome(const QString& message, const QString& home)
{
    return QString(message).replace(QStringLiteral("{home}"), home);
}

// The name ends up in the full test name, such as Values/ReadStringTest.GivesTextOrDefault/Plain.
// GoogleTest therefore needs it to be unique within its table and made of letters, digits and
// underscores.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Shows a table row by its name instead of a dump of its bytes.
template <class Case>
requires requires(const Case& c)
{
    // Limits the template to types with a name member. A type in this namespace without one is
    // left to GoogleTest's own printing instead of failing to compile.
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// --- Reading single values --------------------------------------------------

struct StringCase {
    const char* name;
    QByteArray ini;
    QString expected; // for FILE, read with the default "word.txt"
};

class ReadStringTest : public SettingsStore, public ::testing::WithParamInterface<StringCase> {};

// The default stands in for a value that is absent, whether the key is in another section, outside
// any section or nowhere. A stored empty text is a value of its own and comes back empty, not as
// word.txt.
TEST_P(ReadStringTest, GivesTextOrDefault)
{
    writeIni(GetParam().ini);
    const RegIniFile store(KeyPath);
    EXPECT_EQ(store.ReadString(Section, "FILE", "word.txt"), GetParam().expected);
}

// The rows hold INI text, so a doubled backslash here is a single one in the file. EndsAtNul
// stores the escape \0 between ab and cd, and reading stops there, giving ab. A leading @ marks a
// typed value, so @@x.txt is the escaped form of @x.txt. An unquoted comma would make a list,
// hence the quotes in QuotedComma.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadStringTest,
    ::testing::Values(StringCase{"Plain", "[SECTION1]\nFILE=terms.txt\n", "terms.txt"},
                      StringCase{"OtherSection", "[SECTION2]\nFILE=terms.txt\n", "word.txt"},
                      StringCase{"OutsideAnySection", "FILE=terms.txt\n", "word.txt"},
                      StringCase{"OtherValue", "[SECTION1]\nTOP=1\n", "word.txt"},
                      StringCase{"EmptyFile", "", "word.txt"},
                      StringCase{"EmptyText", "[SECTION1]\nFILE=\n", ""},
                      StringCase{"QuotedEmptyText", "[SECTION1]\nFILE=\"\"\n", ""},
                      StringCase{"QuotedComma", "[SECTION1]\nFILE=\"a,b.txt\"\n", "a,b.txt"},
                      StringCase{"EscapedAt", "[SECTION1]\nFILE=@@x.txt\n", "@x.txt"},
                      StringCase{"Japanese", "[SECTION1]\nFILE=用語集.txt\n", "用語集.txt"},
                      StringCase{"EndsAtNul", "[SECTION1]\nFILE=ab\\0cd\n", "ab"},
                      StringCase{"TypedButNoData", "[SECTION1]\nFILE=@ByteArray()\n", ""}),
    caseName<StringCase>);

struct IntegerCase {
    const char* name;
    // Goes through INI parsing before it is converted, so escapes and quotes apply. The rows with
    // blanks are quoted because INI parsing would trim bare blanks, and the conversion would then
    // see a plain 5.
    QByteArray stored; // the text after "TOP="
    // No row stores the number 99, so an expected 99 can mean nothing but that the text was
    // refused and the default used.
    int expected;      // read with the default 99
};

class ReadIntegerTest : public SettingsStore, public ::testing::WithParamInterface<IntegerCase> {};

// Text that is not a whole decimal number in int range gives the default without an exception.
// That sets it apart from a value of a non-text type, which stops a read pass.
TEST_P(ReadIntegerTest, ConvertsOnlyPlainDecimal)
{
    writeIni("[SECTION1]\nTOP=" + GetParam().stored + "\n");
    const RegIniFile store(KeyPath);
    EXPECT_EQ(store.ReadInteger(Section, "TOP", 99), GetParam().expected);
}

// The limits are tested on both sides: 2147483647 converts, while 2147483648 gives 99 instead of
// wrapping round. Leading zeros and a minus are accepted; a plus, blanks, hex and full-width
// digits are not. EndsAtNul is cut at the NUL first, so 12 remains and converts, whereas 5a keeps
// its letter and is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadIntegerTest,
    ::testing::Values(IntegerCase{"Plain", "329", 329}, IntegerCase{"Zero", "0", 0},
                      IntegerCase{"Negative", "-20", -20}, IntegerCase{"LeadingZeros", "007", 7},
                      IntegerCase{"Largest", "2147483647", IntMax},
                      IntegerCase{"Smallest", "-2147483648", IntMin},
                      IntegerCase{"PastLargest", "2147483648", 99},
                      IntegerCase{"PastSmallest", "-2147483649", 99},
                      IntegerCase{"ManyDigits", "99999999999999999999", 99},
                      IntegerCase{"Letters", "abc", 99}, IntegerCase{"Empty", "", 99},
                      IntegerCase{"LoneMinus", "-", 99}, IntegerCase{"LeadingBlank", "\" 5\"", 99},
                      IntegerCase{"TrailingBlank", "\"5 \"", 99}, IntegerCase{"Plus", "+5", 99},
                      IntegerCase{"Hex", "0x10", 99}, IntegerCase{"TrailingLetter", "5a", 99},
                      IntegerCase{"FullWidthDigit", "５", 99},
                      IntegerCase{"EndsAtNul", "12\\0x", 12}),
    caseName<IntegerCase>);

// --- The read pass ----------------------------------------------------------

TEST_F(SettingsStore, FirstReadPassGivesDefaultsAndWritesNothing)
{
    // The starting values differ from every default, so a field the pass forgot to set would show
    // up as before.txt, 11, 22 or 33. The other read tests start from the same values for the same
    // reason.
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
    // The folder stands for the settings key, made empty by the first pass.
    EXPECT_TRUE(QFileInfo(folderPath()).isDir());
    // The folder is created but stays empty: reading must not store the defaults it hands out.
    EXPECT_EQ(folderEntries(), QStringList());
}

struct ReadPassCase {
    const char* name;
    QByteArray ini;
    // Listed as file name, Top, Left, PrefixMode. In AllFour, TOP=-20 is therefore the second
    // member and LEF=300 the third, although LEF comes first in the text.
    StoredSettings expected;
};

class ReadPassTest : public SettingsStore, public ::testing::WithParamInterface<ReadPassCase> {};

// Besides the values, the file must keep its exact bytes and have no company, so a read may not
// tidy it up or leave a lock file behind.
TEST_P(ReadPassTest, ReadsStoredValuesWithoutChangingThem)
{
    writeIni(GetParam().ini);
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, GetParam().expected);
    EXPECT_EQ(readIni(), GetParam().ini);
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

// Bad number text does not end the pass. In TopNotANumber, TOP=abc becomes the default 0 and the
// pass goes on to read LEF=5.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadPassTest,
    ::testing::Values(ReadPassCase{"AllFour",
                                   "[SECTION1]\nFILE=terms.txt\nLEF=300\nNOR=7\nTOP=-20\n",
                                   {"terms.txt", -20, 300, 7}},
                      ReadPassCase{"SectionOnly", "[SECTION1]\n", {"word.txt", 0, 0, 0}},
                      ReadPassCase{"FileEmpty", "[SECTION1]\nFILE=\nNOR=1\n", {"", 0, 0, 1}},
                      ReadPassCase{
                          "TopNotANumber", "[SECTION1]\nTOP=abc\nLEF=5\n", {"word.txt", 0, 5, 0}},
                      ReadPassCase{"TopEmpty", "[SECTION1]\nTOP=\nLEF=5\n", {"word.txt", 0, 5, 0}}),
    caseName<ReadPassCase>);

struct StopCase {
    const char* name;
    QByteArray ini;
    QString message;
    StoredSettings expected; // read into {"before.txt", 11, 22, 33}
};

class ReadPassStopTest : public SettingsStore, public ::testing::WithParamInterface<StopCase> {};

// The pass fills the fields one by one in the order FILE, TOP, LEF, NOR, and an exception leaves
// the rest as they were. With a bad TOP the result is {new.txt, 11, 22, 33}; with a bad NOR it is
// {new.txt, 3, 5, 33}, where just the last field keeps its starting value.
TEST_P(ReadPassStopTest, StopsAtValueThatIsNotText)
{
    writeIni(GetParam().ini);
    StoredSettings read{"before.txt", 11, 22, 33};
    EXPECT_EQ(thrownMessage([&] { ReadPass(read); }), GetParam().message);
    EXPECT_EQ(read, GetParam().expected);
}

// What counts is the type that INI parsing gives the value, not whether it looks like a number.
// TOP=1,2 is a list because of its unquoted comma, and TOP=@ByteArray(5) holds bytes, so both
// throw although abc as plain text would not.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadPassStopTest,
    ::testing::Values(
        StopCase{"TopList",
                 "[SECTION1]\nFILE=new.txt\nTOP=1,2\nLEF=5\nNOR=1\n",
                 "'TOP' のデータ型が不正です",
                 {"new.txt", 11, 22, 33}},
        StopCase{
            "TopTypedNumber",
            "[SECTION1]\nFILE=new.txt\nTOP=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nLEF=5\nNOR=1\n",
            "'TOP' のデータ型が不正です",
            {"new.txt", 11, 22, 33}},
        StopCase{"TopBytes",
                 "[SECTION1]\nFILE=new.txt\nTOP=@ByteArray(5)\nLEF=5\nNOR=1\n",
                 "'TOP' のデータ型が不正です",
                 {"new.txt", 11, 22, 33}},
        StopCase{"TopInvalid",
                 "[SECTION1]\nFILE=new.txt\nTOP=@Invalid()\nLEF=5\nNOR=1\n",
                 "'TOP' のデータ型が不正です",
                 {"new.txt", 11, 22, 33}},
        StopCase{"FileList",
                 "[SECTION1]\nFILE=a,b\nTOP=3\n",
                 "'FILE' のデータ型が不正です",
                 {"before.txt", 11, 22, 33}},
        StopCase{"NorRect",
                 "[SECTION1]\nFILE=new.txt\nTOP=3\nLEF=5\nNOR=@Rect(1 2 3 4)\n",
                 "'NOR' のデータ型が不正です",
                 {"new.txt", 3, 5, 33}}),
    caseName<StopCase>);

struct BrokenStoreCase {
    const char* name;
    std::function<void(const QString& home)> make;
};

class BrokenStoreTest : public SettingsStore,
                        public ::testing::WithParamInterface<BrokenStoreCase> {};

// Damage of these kinds counts as nothing stored. An exception would fail the test, and the
// starting values must all be replaced by defaults.
TEST_P(BrokenStoreTest, ReadPassGivesDefaults)
{
    GetParam().make(home_.path());
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
}

// Creates no folders: the parent must exist already, which is why callers run mkpath first.
// Existing content is truncated.
void makeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The length is spelled out because the data contains NUL bytes. Measured as a C string it would
// end at the first of them, after two bytes.
const QByteArray GarbageBytes("\xff\xfe\x00\x01[\x00]]=\n==\n\x80\x81\x0d\xc3(", 18);

// In FolderIsFile the name mivo is taken by a regular file, so no settings file can exist below
// it. Reading treats that as an empty store, while the write pass reports it, as WriteFailureTest
// shows.
INSTANTIATE_TEST_SUITE_P(
    Values, BrokenStoreTest,
    ::testing::Values(BrokenStoreCase{"GarbageBytes",
                                      [](const QString& home) {
                                          QDir().mkpath(home + "/mivo");
                                          makeFile(home + "/mivo/glossik.ini", GarbageBytes);
                                      }},
                      // A folder at the file's place is reported: see SpecialFileTest.
                      BrokenStoreCase{"FolderIsFile",
                                      [](const QString& home) { makeFile(home + "/mivo", "x"); }}),
    caseName<BrokenStoreCase>);

// --- The write pass ---------------------------------------------------------

struct WriteCase {
    const char* name;
    QByteArray earlier; // the file before the pass; empty for none
    StoredSettings written;
    QByteArray expected;
};

class WritePassTest : public SettingsStore, public ::testing::WithParamInterface<WriteCase> {};

// Compares the exact bytes first and then reads them back, so an error made alike in writing and
// reading is still caught by the text. The folder listing shows that no lock or temporary file
// outlives a successful pass.
TEST_P(WritePassTest, WritesDecimalTextAndReadsBack)
{
    const WriteCase& c = GetParam();
    if (!c.earlier.isEmpty())
        writeIni(c.earlier);
    WritePass(c.written.TermFileName, c.written.Top, c.written.Left, c.written.PrefixMode);
    EXPECT_EQ(readIni(), c.expected);
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, c.written);
}

// Keys come out sorted by name, FILE, LEF, NOR, TOP, whatever order they were written in. Sections
// are sorted too and parted by an empty line: in the last row OTHER moves ahead of SECTION1, and
// KEEP takes its place between FILE and LEF. Text with a comma is quoted, since it would read back
// as a list otherwise.
INSTANTIATE_TEST_SUITE_P(
    Values, WritePassTest,
    ::testing::Values(
        WriteCase{"FirstClose",
                  "",
                  {"word.txt", 329, 286, 0},
                  "[SECTION1]\nFILE=word.txt\nLEF=286\nNOR=0\nTOP=329\n"},
        WriteCase{"NegativeAndEmpty",
                  "",
                  {"", -12, -25, 7},
                  "[SECTION1]\nFILE=\nLEF=-25\nNOR=7\nTOP=-12\n"},
        WriteCase{"Japanese",
                  "",
                  {"用語集.txt", 0, 300, 1},
                  "[SECTION1]\nFILE=用語集.txt\nLEF=300\nNOR=1\nTOP=0\n"},
        WriteCase{"Extremes",
                  "",
                  {"a,b.txt", IntMin, IntMax, -1},
                  "[SECTION1]\nFILE=\"a,b.txt\"\nLEF=2147483647\nNOR=-1\nTOP=-2147483648\n"},
        // Values of any earlier type are overwritten; others are left alone.
        WriteCase{"OverEarlierValues",
                  "[SECTION1]\nKEEP=x\nTOP=1,2\nNOR=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
                  "[OTHER]\nFILE=y\n",
                  {"word.txt", 1, 2, 3},
                  "[OTHER]\nFILE=y\n\n[SECTION1]\nFILE=word.txt\nKEEP=x\nLEF=2\nNOR=3\nTOP=1\n"}),
    caseName<WriteCase>);

// QSettings by default falls back to the organisation's file, here mivo.ini beside the mivo
// folder, for keys the application's own file lacks. Getting defaults instead of other.txt and 5
// shows that no such fallback takes place.
TEST_F(SettingsStore, OrganisationWideFileIsNotRead)
{
    makeFile(home_.path() + "/mivo.ini", "[SECTION1]\nFILE=other.txt\nTOP=5\n");
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
}

// The stored text already has sorted keys and plain values, so an unchanged round trip must give
// the same bytes. The empty FILE matters here: it has to stay empty and not turn into the default
// word.txt.
TEST_F(SettingsStore, CloseWithNothingChangedWritesSameFile)
{
    const QByteArray stored = "[SECTION1]\nFILE=\nLEF=300\nNOR=7\nTOP=-20\n";
    writeIni(stored);
    StoredSettings read;
    ReadPass(read);
    WritePass(read.TermFileName, read.Top, read.Left, read.PrefixMode);
    EXPECT_EQ(readIni(), stored);
}

// Where the glossaries live: written once there is something to keep, read
// back whole (names with blanks and commas included), and emptied when the
// window has nothing more to keep; the four values stay as older readers
// know them.
TEST_F(SettingsStore, GlossaryPlacesRoundTripAndEmpty)
{
    // The names are picked for what INI text finds hard: a blank in the folder, a comma inside one
    // list entry and non-ASCII letters. If the comma were not quoted, the first entry would come
    // back as two.
    const GlossaryPlaces places{"/home/t/my glossaries",
                                {"/home/t/a, b.tsv", "/srv/client.tbx", "/x/用語.csv"}};
    WritePass("team.tsv", 1, 2, 3, places);
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"team.tsv", 1, 2, 3}));
    GlossaryPlaces back;
    ReadPlaces(back);
    EXPECT_EQ(back.TermFolder, places.TermFolder);
    EXPECT_EQ(back.MoreFiles, places.MoreFiles);
    // Without places the pass must clear what the earlier one stored, not leave it. The same
    // variable is read into again, so ReadPlaces also has to empty a list that was filled.
    WritePass("word.txt", 1, 2, 3);
    ReadPlaces(back);
    EXPECT_TRUE(back.TermFolder.isEmpty());
    EXPECT_TRUE(back.MoreFiles.isEmpty());
    // An older file has neither key.
    writeIni("[SECTION1]\nFILE=old.txt\n");
    // Filled beforehand so that the checks below prove ReadPlaces empties both fields when the
    // keys are absent. With an empty variable they would pass even if it did nothing.
    back = places;
    ReadPlaces(back);
    EXPECT_TRUE(back.TermFolder.isEmpty());
    EXPECT_TRUE(back.MoreFiles.isEmpty());
}

// Content that cannot be parsed must not stop the write pass, and none of it may keep the new
// values from being read back.
TEST_F(SettingsStore, WritePassReplacesGarbageFile)
{
    writeIni(GarbageBytes);
    WritePass("terms.txt", 1, 2, 3);
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"terms.txt", 1, 2, 3}));
}

// Whatever damage the earlier file has, a write pass replaces it with a file
// that reads back as written, here and in QSettings.
class DamagedFileTest : public SettingsStore, public ::testing::WithParamInterface<int> {};

// Numbers 0 to 5 give the hand-made texts, from 6 on generated bytes. The result depends on the
// number alone, so a failing case can be run again by its parameter and gets the same file.
QByteArray damagedFile(int which)
{
    static const QByteArray fixed[] = {
        QByteArray("[\n=\x00=\n[SECTION1\n@Variant(\n", 24), "[OTHER]\nk=a\\",
        "[SECTION1]\nFILE=\"unterminated\nTOP=\\",           "\xEF\xBB\xBF",
        "[SECTION1]\nFILE=a\\\n[OTHER]\n;\n\\=\\\n",         "[a//b]\n/=1\n[%General]\n=\n"};
    if (which < int(std::size(fixed)))
        return fixed[which];
    // Random bytes with the characters that matter to INI text mixed in.
    QByteArray bytes;
    // Start of a xorshift generator, which would stay at zero for good if it began there. The
    // number added is at most 99, so the sum neither wraps round in 32 bits nor becomes zero, and
    // each case gets a sequence of its own.
    std::uint32_t state = 2463534242u + which;
    const char special[] = "[]=;\",\n\r\\@% ";
    for (int i = 0; i < 3000; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The lowest bit chooses between an INI character and a raw byte, so about half are of
        // each kind. Subtracting one leaves out the string's terminating NUL, which makes the
        // index run from 0 to 11. The raw byte is cut from bits 16 to 23.
        bytes += (state & 1) ? special[(state >> 8) % (sizeof special - 1)] : char(state >> 16);
    }
    return bytes;
}

// Reads the result back twice, through the read pass and through plain QSettings, so the two have
// to agree on the format. QSettings gets a copy outside the mivo folder, so anything it creates
// cannot disturb the final listing.
TEST_P(DamagedFileTest, WritePassLeavesReadableFile)
{
    writeIni(damagedFile(GetParam()));
    WritePass("terms.txt", 1, 2, 3);
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"terms.txt", 1, 2, 3}));
    QFile copy(home_.path() + "/copy.ini");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(readIni());
    // Flushes the buffered bytes to disk. QSettings opens the path on its own and could otherwise
    // see an empty or shortened file.
    copy.close();
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("SECTION1/FILE").toString(), "terms.txt");
    EXPECT_EQ(settings.value("SECTION1/TOP").toString(), "1");
    EXPECT_EQ(settings.value("SECTION1/LEF").toString(), "2");
    EXPECT_EQ(settings.value("SECTION1/NOR").toString(), "3");
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

// The range excludes its end, so the cases are 0 to 99: the six fixed texts and 94 generated ones.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::Range(0, 100));

// Caps the size of any file this process writes, which holds for root too;
// a write past the cap fails with EFBIG instead of raising SIGXFSZ. The cap
// stays below the size of the lock file QSettings writes first, so that
// every write fails before it touches the settings file.
class FileSizeCap {
public:
    // The signal is ignored before the limit is lowered, because SIGXFSZ would end the process by
    // default. The cap covers the whole process, including the test's own files and redirected
    // output, so an instance should live no longer than the write it is meant for.
    FileSizeCap()
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        // Lowers just the soft limit. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without special rights.
        capped.rlim_cur = 10;
        ok_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    // Undoes the steps in reverse. Restoring the handler first would leave a moment in which the
    // cap is still on and a write past it ends the process.
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would put the limit and the handler back a second time, possibly while another cap is
    // in force.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    // Stays false if setrlimit fails. Tests check it, as without a working cap the write would
    // succeed and the failure would look like one of the pass.
    bool ok_ = false;
};

struct WriteFailureCase {
    const char* name;
    std::function<void(const QString& home)> make;
    bool capFileSize;
    QString message;
};

class WriteFailureTest : public SettingsStore,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

// The snapshot is taken after the obstacle is made, so it covers the obstacle too. The cap lives
// inside the lambda and is lifted before the comparisons. EXPECT is used in there because ASSERT
// returns without a value, which a lambda returning QString does not allow.
TEST_P(WriteFailureTest, StopsAtFirstValueAndChangesNothing)
{
    GetParam().make(home_.path());
    const QStringList before = tree();
    const QString message = [&] {
        std::optional<FileSizeCap> cap;
        if (GetParam().capFileSize) {
            cap.emplace();
            EXPECT_TRUE(cap->ok());
        }
        return thrownMessage([] { WritePass("terms.txt", 1, 2, 3); });
    }();
    EXPECT_EQ(message, atHome(GetParam().message, home_.path()));
    EXPECT_EQ(tree(), before);
}

// Made with files in the way and a file size cap rather than permissions,
// which root ignores.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteFailureTest,
    ::testing::Values(
        WriteFailureCase{
            "FolderIsFile", [](const QString& home) { makeFile(home + "/mivo", "x"); }, false,
            "キー SECTION1 の作成に失敗しました\n{home}/mivo: フォルダーではありません"},
        WriteFailureCase{"IniIsFolder",
                         [](const QString& home) { QDir().mkpath(home + "/mivo/glossik.ini"); },
                         false,
                         "'FILE' の設定に失敗しました\n{home}/mivo/glossik.ini: "
                         "通常のファイルではありません"},
        WriteFailureCase{"DiskFull",
                         [](const QString& home) {
                             // An existing file with other values makes the comparison meaningful:
                             // had the pass truncated or partly rewritten it before failing, the
                             // snapshots would differ.
                             QDir().mkpath(home + "/mivo");
                             makeFile(home + "/mivo/glossik.ini",
                                      "[SECTION1]\nFILE=old.txt\nLEF=5\nNOR=0\nTOP=6\n");
                         },
                         true,
                         "'FILE' の設定に失敗しました\n{home}/mivo/glossik.ini: "
                         "ファイルサイズの上限を超えました"}),
    caseName<WriteFailureCase>);

// The cap is put on after the first write, as it would make that one fail as well. FILE is then
// found in the file although the TOP write failed and the store is still open, so values are not
// held back until the store is closed.
TEST_F(SettingsStore, EachWriteIsOnDiskBeforeTheNext)
{
    RegIniFile store(KeyPath);
    store.WriteString(Section, "FILE", "new.txt");
    const QString message = [&] {
        const FileSizeCap cap;
        EXPECT_TRUE(cap.ok());
        return thrownMessage([&] { store.WriteInteger(Section, "TOP", 329); });
    }();
    EXPECT_EQ(message,
              "'TOP' の設定に失敗しました\n" + iniPath() + ": ファイルサイズの上限を超えました");
    EXPECT_EQ(readIni(), "[SECTION1]\nFILE=new.txt\n");
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

// --- Something other than a file at the settings path -----------------------

// Stops the whole test program if a pass blocks, as one did on a FIFO: a
// hang would otherwise only end at the test driver's time limit.
class HangGuard {
public:
    // SIGALRM is not handled here, so after 20 seconds its default action ends the process. A
    // process has a single alarm, so guards must not be nested: the end of the inner one would
    // switch off the outer.
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// What a pass must not change about a node: its kind, device number, inode
// and times.
QString nodeState(const QString& path)
{
    struct stat st {};
    // lstat looks at a link itself, not at what it points to. If a pass replaced the link with a
    // regular file, mode and inode would change, where stat could go on showing plausible values.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    return QStringLiteral("mode %1 rdev %2 ino %3 mtime %4.%5")
        .arg(st.st_mode, 0, 8)
        .arg(st.st_rdev)
        .arg(st.st_ino)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

struct SpecialCase {
    const char* name;
    // Makes the node at ini (its folder exists); returns why it could not.
    std::function<QString(const QString& ini, const QString& home)> make;
};

class SpecialFileTest : public SettingsStore, public ::testing::WithParamInterface<SpecialCase> {
protected:
    // The base set-up comes first because it fixes the paths, and the folder has to exist before a
    // node can be made in it. A reason returned by make skips the test before its body runs, so a
    // machine where such nodes are not permitted does not count as a failure.
    void SetUp() override
    {
        SettingsStore::SetUp();
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        const QString why = GetParam().make(iniPath(), home_.path());
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
};

// Unlike a value of the wrong type, which leaves the later fields alone, a node of the wrong kind
// gives all four fields their defaults and still throws. The guard is there because opening a FIFO
// for reading waits until some process opens it for writing.
TEST_P(SpecialFileTest, ReadPassGivesDefaultsAndNamesFile)
{
    const QString before = nodeState(iniPath());
    StoredSettings read{"before.txt", 11, 22, 33};
    const HangGuard guard;
    EXPECT_EQ(thrownMessage([&] { ReadPass(read); }), "'FILE' のデータ型が不正です");
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
    EXPECT_EQ(nodeState(iniPath()), before);
}

// The node must survive as it is, and the listing must not grow, so no temporary file may be left
// by a pass that gives up.
TEST_P(SpecialFileTest, WritePassWritesNothing)
{
    const QString before = nodeState(iniPath());
    const QStringList entries = folderEntries();
    const HangGuard guard;
    EXPECT_EQ(thrownMessage([] { WritePass("terms.txt", 1, 2, 3); }),
              "'FILE' の設定に失敗しました\n" + iniPath() + ": 通常のファイルではありません");
    EXPECT_EQ(nodeState(iniPath()), before);
    EXPECT_EQ(folderEntries(), entries);
}

// An empty result means success, otherwise the text becomes the skip message. mknod for a
// character device normally needs root, and may be refused even then, as in a container.
QString makeDevice(const QString& path, unsigned major, unsigned minor)
{
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return QStringLiteral("cannot make a device node here (needs root): %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Follows makeDevice in returning an empty text for success, so that a table entry can pass the
// result straight on. The target is stored in the link as given.
QString makeSymlink(const QString& target, const QString& link)
{
    return QFile::link(target, link) ? QString() : QStringLiteral("cannot make a link");
}

int boundSocket = -1; // kept open so the socket stays a live one

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        SpecialCase{"Fifo",
                    [](const QString& ini, const QString&) {
                        return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0
                                   ? QString()
                                   : QStringLiteral("cannot make a FIFO");
                    }},
        // Devices are made in the test's folder: were they replaced, the
        // system's own would be untouched.
        SpecialCase{"NullDevice",
                    [](const QString& ini, const QString&) { return makeDevice(ini, 1, 3); }},
        SpecialCase{"LinkToZeroDevice",
                    [](const QString& ini, const QString& home) {
                        // The device is made outside the mivo folder and the settings path merely
                        // links to it, so the listing shows the link alone and the node check
                        // covers the link.
                        const QString why = makeDevice(home + "/zero", 1, 5);
                        return why.isEmpty() ? makeSymlink(home + "/zero", ini) : why;
                    }},
        SpecialCase{"Socket",
                    [](const QString& ini, const QString&) {
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        const QByteArray native = QFile::encodeName(ini);
                        // sun_path is a short fixed array, and a long temporary path may not fit.
                        // Equality is refused too, which keeps room for the terminating NUL that
                        // the zeroed structure supplies after the copy.
                        if (native.size() >= qsizetype(sizeof address.sun_path))
                            return QStringLiteral("socket path too long");
                        std::memcpy(address.sun_path, native.constData(), native.size());
                        // The entry runs once for each test of the suite. Closing the earlier
                        // descriptor keeps at most one open; the last stays open until the process
                        // ends.
                        if (boundSocket >= 0)
                            ::close(boundSocket);
                        boundSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        return ::bind(boundSocket, reinterpret_cast<sockaddr*>(&address),
                                      sizeof address) == 0
                                   ? QString()
                                   : QStringLiteral("cannot bind a socket");
                    }},
        SpecialCase{"Folder",
                    [](const QString& ini, const QString&) {
                        return QDir().mkpath(ini + "/inner") ? QString()
                                                             : QStringLiteral("cannot mkdir");
                    }},
        SpecialCase{"LinkToFolder",
                    [](const QString& ini, const QString& home) {
                        QDir().mkpath(home + "/elsewhere");
                        return makeSymlink(home + "/elsewhere", ini);
                    }}),
    caseName<SpecialCase>);

// Far larger than settings ever are (a link to a big file, say): it is
// neither read whole nor replaced, and both passes say so, not that a value
// has the wrong type.
TEST_F(SettingsStore, HugeFileIsReportedAsTooLarge)
{
    ASSERT_TRUE(QDir().mkpath(folderPath()));
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the limit. Resizing sets the length without writing data, so the file
        // takes next to no disk space. The enclosing block closes it before its state is recorded,
        // so a late flush cannot alter the time.
        ASSERT_TRUE(file.resize(kMaxSettingsFileSize + 1));
    }
    const QString before = nodeState(iniPath());
    const QString why = iniPath() + ": ファイルが大きすぎます（1 MiB を超えています）";
    StoredSettings read{"before.txt", 11, 22, 33};
    EXPECT_EQ(thrownMessage([&] { ReadPass(read); }), "'FILE' の読み込みに失敗しました\n" + why);
    // The values fall back to defaults although the pass throws, as they do for a node that is not
    // a regular file.
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
    EXPECT_EQ(thrownMessage([] { WritePass("terms.txt", 1, 2, 3); }),
              "'FILE' の設定に失敗しました\n" + why);
    EXPECT_EQ(nodeState(iniPath()), before);
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

// --- Symbolic links to a regular file are written through ------------------

struct LinkCase {
    const char* name;
    QString linkText;      // what glossik.ini points to; empty: the target's absolute path
    QString extraLink;     // a second link in the chain: path under home, or empty
    QString extraLinkText; // ... and where it points
    QString target;        // the regular file at the end, under home
    // When false the link dangles at first, and the pass has to create the file it names instead
    // of replacing the link.
    bool targetExists;
};

class LinkWriteTest : public SettingsStore, public ::testing::WithParamInterface<LinkCase> {};

// Sets up the target, an optional second link and then glossik.ini as a link. After the pass the
// link text must be unchanged and the new content must be in the target. Writing the file at the
// settings path by a plain rename would replace the link and leave the target old.
TEST_P(LinkWriteTest, ReplacesTheFileAtTheEndAndKeepsTheLinks)
{
    const LinkCase& c = GetParam();
    const QString home = home_.path();
    ASSERT_TRUE(QDir().mkpath(folderPath()));
    ASSERT_TRUE(QDir().mkpath(home + "/dotfiles"));
    if (c.targetExists) {
        makeFile(home + "/" + c.target, "[OTHER]\nkeep=1\n[SECTION1]\nFILE=old.txt\n");
        // Mode 0640 differs from the usual 0644 or 0600 of a new file, so finding it again below
        // shows that the pass carried the permissions over.
        ASSERT_EQ(::chmod(QFile::encodeName(home + "/" + c.target).constData(), 0640), 0);
    }
    if (!c.extraLink.isEmpty()) {
        ASSERT_TRUE(QFile::link(c.extraLinkText, home + "/" + c.extraLink));
    }
    const QString linkText = c.linkText.isEmpty() ? home + "/" + c.target : c.linkText;
    ASSERT_TRUE(QFile::link(linkText, iniPath()));

    WritePass("terms.txt", 1, 2, 3);

    // readlink does not add a terminating NUL. The zeroed buffer, of which one byte is withheld
    // from the call, provides it.
    char stored[4096] = {};
    ASSERT_GT(::readlink(QFile::encodeName(iniPath()).constData(), stored, sizeof stored - 1), 0);
    EXPECT_EQ(QFile::decodeName(stored), linkText);
    QFile target(home + "/" + c.target);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    // An existing target keeps its OTHER section, followed by the empty line between sections. A
    // newly created one holds SECTION1 alone.
    EXPECT_EQ(target.readAll(), QByteArray(c.targetExists ? "[OTHER]\nkeep=1\n\n" : "") +
                                    "[SECTION1]\nFILE=terms.txt\nLEF=2\nNOR=3\nTOP=1\n");
    if (c.targetExists) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target.fileName()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    // Looks for leftovers beside the target, since a temporary file may be made there and not next
    // to the link.
    EXPECT_EQ(QDir(home + "/dotfiles").entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList(QFileInfo(c.target).fileName()));
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"terms.txt", 1, 2, 3}));
}

// Chain resolves in two steps, each relative to the folder of the link: glossik.ini in mivo points
// to ../chain, which is chain under home, and that points to dotfiles/glossik.ini. Resolving the
// second text from mivo would end in the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkWriteTest,
    ::testing::Values(
        LinkCase{"Relative", "../dotfiles/glossik.ini", "", "", "dotfiles/glossik.ini", true},
        LinkCase{"Absolute", "", "", "", "dotfiles/glossik.ini", true},
        LinkCase{"Chain", "../chain", "chain", "dotfiles/glossik.ini", "dotfiles/glossik.ini",
                 true},
        LinkCase{"ToMissingFile", "../dotfiles/new.ini", "", "", "dotfiles/new.ini", false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// --- Temporary files of cut-short writes ------------------------------------

TEST_F(SettingsStore, WriteRemovesOnlyStaleTemporariesOfOurs)
{
    ASSERT_TRUE(QDir().mkpath(folderPath()));
    writeIni("[SECTION1]\nFILE=old.txt\n");
    struct Entry {
        const char* name;
        bool removed;
    };
    // Named as ours and no longer written: removed. Anything else: kept.
    const Entry entries[] = {{"glossik.ini.AbC123", true},
                             {"glossik.ini.zzzzzz", true},
                             {"glossik.ini.AbC12", false},
                             {"glossik.ini.AbC1234", false},
                             {"glossik.ini.bak", false},
                             {"glossik.ini.Ab-123", false},
                             {"other.ini.AbC123", false},
                             {".glossik.ini.AbC123", false},
                             {"glossik.iniXAbC123", false},
                             // The lock file a killed copy left: taken and removed.
                             {"glossik.ini.lock", true}};
    for (const Entry& e : entries)
        makeFile(folderPath() + "/" + e.name, "[SECTION1]\nFILE=stale.txt\n");
    // One being written by another copy right now (it holds the lock).
    makeFile(folderPath() + "/glossik.ini.Busy12", "");
    // An flock belongs to the open file description, not to the process. The pass opens the file
    // anew, so this lock holds it off as one from another process would. The descriptor must stay
    // open until the pass has returned.
    const int busy = ::open(QFile::encodeName(folderPath() + "/glossik.ini.Busy12").constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // Not regular files: never ours, and a FIFO must not hold the clean-up.
    ASSERT_TRUE(QDir().mkpath(folderPath() + "/glossik.ini.Dir123"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folderPath() + "/glossik.ini.Fif123").constData(), 0600),
              0);
    ASSERT_TRUE(QFile::link(iniPath(), folderPath() + "/glossik.ini.Lnk123"));
    // Another user's: not ours (only root can make one).
    if (::geteuid() == 0) {
        // Matches the name pattern and is not locked, so the foreign owner is the sole reason to
        // keep it.
        makeFile(folderPath() + "/glossik.ini.Own123", "");
        ASSERT_EQ(::chown(QFile::encodeName(folderPath() + "/glossik.ini.Own123").constData(),
                          12345, 12345),
                  0);
    }

    {
        const HangGuard guard;
        WritePass("terms.txt", 1, 2, 3);
    }
    ::close(busy);

    QStringList expected{"glossik.ini", "glossik.ini.Busy12", "glossik.ini.Dir123",
                         "glossik.ini.Fif123", "glossik.ini.Lnk123"};
    if (::geteuid() == 0)
        expected << "glossik.ini.Own123";
    for (const Entry& e : entries)
        if (!e.removed)
            expected << e.name;
    expected.sort();
    QStringList left = folderEntries();
    // The listing comes sorted by QDir's own rules, which can differ from those of QStringList.
    // Sorting both lists the same way leaves just their contents to compare.
    left.sort();
    EXPECT_EQ(left, expected);
}

// A kill at any moment of a write pass leaves a whole file, each value the
// old or the new one; a temporary file it leaves is gone after the next pass.
TEST_F(SettingsStore, KillDuringWritePassLeavesWholeFile)
{
    WritePass("a.txt", 1, 1, 1);
    int leftovers = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                try {
                    // Even turns write bb.txt with 22 three times, odd turns a.txt with 1. An
                    // exception ends the child through _exit, which skips destructors and exit
                    // handlers, so the child cannot delete the temporary folder that the parent is
                    // still using.
                    WritePass(i % 2 ? "a.txt" : "bb.txt", i % 2 ? 1 : 22, i % 2 ? 1 : 22,
                              i % 2 ? 1 : 22);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        // The delay grows from 2 ms in round 0 to 60.5 ms in round 39, so that the kills land at
        // different points of a pass.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + 1500 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has no normal way out of its loop, so an end other than by signal means that a
        // write threw.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed: exit " << WEXITSTATUS(status);

        SCOPED_TRACE(round);
        StoredSettings read;
        ReadPass(read);
        EXPECT_TRUE(read.TermFileName == "a.txt" || read.TermFileName == "bb.txt")
            << read.TermFileName.toStdString();
        // The values are checked singly because they are written singly: a kill between two writes
        // may leave some old and some new, which is allowed.
        for (int value : {read.Top, read.Left, read.PrefixMode})
            EXPECT_TRUE(value == 1 || value == 22) << value;
        // One line for the section and one for each of the four values makes five. A file cut
        // short would have fewer.
        EXPECT_EQ(readIni().count('\n'), 5) << readIni().toStdString();
        // Counted for the printed summary and not asserted, since whether a kill catches a
        // temporary file depends on timing.
        if (folderEntries().size() > 1)
            ++leftovers;
    }
    WritePass("done.txt", 5, 6, 7);
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
    std::cout << "[          ] kills that left a temporary file: " << leftovers << " of 40\n";
}

// Two copies closing at the same moment: every write whole, neither one's
// clean-up removes the other's temporary file while it is being written.
TEST_F(SettingsStore, TwoCopiesWritingAtOnce)
{
    WritePass("a.txt", 1, 1, 1);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            try {
                for (int i = 0; i < 60; ++i)
                    WritePass(c ? "a.txt" : "bb.txt", c ? 1 : 22, c ? 1 : 22, c ? 1 : 22);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A write that throws in a child ends it with code 3, so a clash between the two shows up
        // here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    StoredSettings read;
    ReadPass(read);
    // Which child finishes last is left open, so either name is accepted.
    EXPECT_TRUE(read.TermFileName == "a.txt" || read.TermFileName == "bb.txt");
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

// The read pass creates the folder, which is then deleted, as could happen while the program is
// open. The write pass must not count on the earlier creation.
TEST_F(SettingsStore, VanishedFolderIsMadeAgain)
{
    StoredSettings read;
    ReadPass(read);
    ASSERT_TRUE(QDir(folderPath()).removeRecursively());
    WritePass("terms.txt", 1, 2, 3);
    EXPECT_EQ(readIni(), "[SECTION1]\nFILE=terms.txt\nLEF=2\nNOR=3\nTOP=1\n");
}

// --- Full, read-only and vanished file systems ------------------------------

const QByteArray StoredBefore = "[SECTION1]\nFILE=my-glossary.txt\nNOR=1\n";

struct FileSystemCase {
    const char* name;
    // Mounts and prepares; the settings folder is home/mivo. Returns an error.
    std::function<std::string(const QString& home)> make;
    QString message; // of the first write pass; empty when it succeeds
    // Called only when a message is expected, so the row that succeeds at once can hold nullptr.
    std::function<void(const QString& home)> mend; // then the next pass succeeds
};

class FileSystemTest : public SettingsStore,
                       public ::testing::WithParamInterface<FileSystemCase> {};

// The whole scenario runs inside inPrivateMounts: prepare the file system, write, check, mend,
// write again. Problems are gathered as text and handed back in the report instead of being raised
// on the spot, so one run can name several, and an empty text means success.
TEST_P(FileSystemTest, FailedPassLeavesOldFileAndNextPassWritesAll)
{
    const FileSystemCase& c = GetParam();
    const QString home = home_.path();
    const QString ini = iniPath();
    const QString folder = folderPath();
    const ChildReport report = inPrivateMounts([&]() -> std::string {
        if (std::string why = c.make(home); !why.empty())
            return "setup: " + why;
        std::string problems;
        auto check = [&problems](bool ok, const std::string& what) {
            if (!ok)
                problems += what + "\n";
        };
        auto contents = [&ini] {
            QFile file(ini);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
        };
        const QByteArray before = contents();
        const QString message = thrownMessage([] { WritePass("new.txt", 329, 286, 0); });
        const QByteArray whole = "[SECTION1]\nFILE=new.txt\nLEF=286\nNOR=0\nTOP=329\n";
        if (c.message.isEmpty()) {
            check(message == "<nothing thrown>", "first pass threw " + message.toStdString());
            check(contents() == whole, "first pass wrote " + contents().toStdString());
        } else {
            check(message == atHome(c.message, home), "first pass: " + message.toStdString());
            check(contents() == before, "file changed to " + contents().toStdString());
            // The trailing dot in the filter matches temporary and lock files but not glossik.ini
            // itself, which is expected to remain.
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            check(left.filter(QStringLiteral("glossik.ini.")).isEmpty(),
                  "left " + left.join(u' ').toStdString());
            // Removes the cause, after which the very same call must write all four values. A
            // failed pass may thus leave nothing behind that blocks the next.
            c.mend(home);
            const QString again = thrownMessage([] { WritePass("new.txt", 329, 286, 0); });
            check(again == "<nothing thrown>", "next pass threw " + again.toStdString());
            check(contents() == whole, "next pass wrote " + contents().toStdString());
        }
        return problems;
    });
    if (report.skipped)
        GTEST_SKIP() << report.text;
    EXPECT_EQ(report.text, "");
}

// Mounts first and writes second, so the old settings file lies on the small file system and
// counts towards its limits. An empty result means success.
std::string prepared(const QString& home, const char* options)
{
    const QString folder = home + "/mivo";
    if (std::string why = mountTmpfs(folder, options); !why.empty())
        return why;
    QFile file(folder + "/glossik.ini");
    if (!file.open(QIODevice::WriteOnly) || file.write(StoredBefore) != StoredBefore.size())
        return "cannot write the settings file";
    return {};
}

// The patterns have to match the names that the fill steps use. If they did not, the space or
// inodes would stay taken and the next pass would fail as well. The settings file matches neither
// and is kept.
void removeFillers(const QString& home)
{
    for (const QString& name : QDir(home + "/mivo").entryList({"filler", "inode*"}, QDir::Files))
        QFile::remove(home + "/mivo/" + name);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, FileSystemTest,
    ::testing::Values(
        // As first seen: 12k, the settings file and a 4096-byte filler. The
        // new file fits beside the old one, so the pass succeeds.
        FileSystemCase{"NearlyFull",
                       [](const QString& home) {
                           // With 4096-byte pages, 12k is three: one for the old file, one for the
                           // filler and one left for the new file, which has to exist beside the
                           // old until it takes its place.
                           std::string why = prepared(home, "size=12k");
                           QFile filler(home + "/mivo/filler");
                           if (why.empty() && (!filler.open(QIODevice::WriteOnly) ||
                                               filler.write(QByteArray(4096, 'x')) != 4096))
                               why = "cannot write the filler";
                           return why;
                       },
                       "", nullptr},
        FileSystemCase{"Full",
                       [](const QString& home) {
                           std::string why = prepared(home, "size=12k");
                           fill(home + "/mivo");
                           return why;
                       },
                       "'FILE' の設定に失敗しました\n{home}/mivo/glossik.ini: "
                       "ディスクに空きがありません",
                       removeFillers},
        FileSystemCase{"NoInodeLeft",
                       [](const QString& home) {
                           // Plenty of space but just four inodes, so it is creating a file that
                           // fails, not writing data. The expected message names the folder here,
                           // whereas the Full case names the settings file.
                           std::string why = prepared(home, "size=1m,nr_inodes=4");
                           fillInodes(home + "/mivo");
                           return why;
                       },
                       "'FILE' の設定に失敗しました\n{home}/mivo: ディスクに空きがありません",
                       removeFillers},
        FileSystemCase{"ReadOnly",
                       [](const QString& home) {
                           std::string why = prepared(home, "size=64k");
                           // The settings file has to be written while the mount still allows it,
                           // so the remount comes last. The mend step remounts without the
                           // read-only flag.
                           return why.empty() ? remountReadOnly(home + "/mivo") : why;
                       },
                       "'FILE' の設定に失敗しました\n{home}/mivo: "
                       "読み取り専用のファイルシステムです",
                       [](const QString& home) {
                           ::mount(nullptr, QFile::encodeName(home + "/mivo").constData(), nullptr,
                                   MS_REMOUNT, nullptr);
                       }},
        // The folder is gone and cannot be made again: the key cannot be made.
        FileSystemCase{"VanishedUnderReadOnlyParent",
                       [](const QString& home) {
                           // The empty mount covers the test's whole folder, which makes mivo
                           // disappear, and the remount then prevents creating it. The failure
                           // therefore comes at the key, before any value is tried, and the
                           // message names SECTION1 instead of FILE.
                           std::string why = mountTmpfs(home, "size=64k");
                           return why.empty() ? remountReadOnly(home) : why;
                       },
                       "キー SECTION1 の作成に失敗しました\n{home}/mivo: "
                       "読み取り専用のファイルシステムです",
                       [](const QString& home) {
                           ::mount(nullptr, QFile::encodeName(home).constData(), nullptr,
                                   MS_REMOUNT, nullptr);
                       }}),
    caseName<FileSystemCase>);

} // namespace
} // namespace test
} // namespace glossik
