#include "RegIniFile.h"
#include "SettingsPasses.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <sys/resource.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace glossik {

bool operator==(const StoredSettings& a, const StoredSettings& b)
{
    return a.TermFileName == b.TermFileName && a.Top == b.Top && a.Left == b.Left &&
           a.PrefixMode == b.PrefixMode;
}

void PrintTo(const StoredSettings& s, std::ostream* os)
{
    *os << "{\"" << s.TermFileName.toStdString() << "\", " << s.Top << ", " << s.Left << ", "
        << s.PrefixMode << '}';
}

namespace test {
namespace {

const QString KeyPath = QStringLiteral("mivo\\glossik");
const QString Section = QStringLiteral("SECTION1");
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// Points the default configuration folder at a throwaway one before the first
// QSettings is made, so that nothing here can reach the real user's file even
// where a test forgets its own folder.
class ConfigHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
        const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "mivo", "glossik");
        ASSERT_EQ(probe.fileName(), home_.path() + "/mivo/glossik.ini");
    }

private:
    QTemporaryDir home_;
};

[[maybe_unused]] ::testing::Environment* const configHome =
    ::testing::AddGlobalTestEnvironment(new ConfigHomeEnvironment);

// Each test gets a folder of its own: QSettings keeps its default folders per
// process, so the folder is set directly rather than through the environment.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.path());
        const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "mivo", "glossik");
        ASSERT_EQ(probe.fileName(), iniPath());
    }

    QString folderPath() const { return home_.path() + "/mivo"; }
    QString iniPath() const { return folderPath() + "/glossik.ini"; }

    void writeIni(const QByteArray& text) const
    {
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    QByteArray readIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QStringList folderEntries() const
    {
        return QDir(folderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Every path under the test's folder with its kind and content, to show
    // that a failed write pass changed nothing and left no stray files.
    QStringList tree() const
    {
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
        lines.sort();
        return lines;
    }

    QTemporaryDir home_;
};

template <class F> QString thrownMessage(F&& f)
{
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.message();
    }
    return QStringLiteral("<nothing thrown>");
}

template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Shows a table row by its name instead of a dump of its bytes.
template <class Case>
requires requires(const Case& c)
{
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

TEST_P(ReadStringTest, GivesTextOrDefault)
{
    writeIni(GetParam().ini);
    const RegIniFile store(KeyPath);
    EXPECT_EQ(store.ReadString(Section, "FILE", "word.txt"), GetParam().expected);
}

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
    QByteArray stored; // the text after "TOP="
    int expected;      // read with the default 99
};

class ReadIntegerTest : public SettingsStore, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(ReadIntegerTest, ConvertsOnlyPlainDecimal)
{
    writeIni("[SECTION1]\nTOP=" + GetParam().stored + "\n");
    const RegIniFile store(KeyPath);
    EXPECT_EQ(store.ReadInteger(Section, "TOP", 99), GetParam().expected);
}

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
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
    // The folder stands for the settings key, made empty by the first pass.
    EXPECT_TRUE(QFileInfo(folderPath()).isDir());
    EXPECT_EQ(folderEntries(), QStringList());
}

struct ReadPassCase {
    const char* name;
    QByteArray ini;
    StoredSettings expected;
};

class ReadPassTest : public SettingsStore, public ::testing::WithParamInterface<ReadPassCase> {};

TEST_P(ReadPassTest, ReadsStoredValuesWithoutChangingThem)
{
    writeIni(GetParam().ini);
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, GetParam().expected);
    EXPECT_EQ(readIni(), GetParam().ini);
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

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

TEST_P(ReadPassStopTest, StopsAtValueThatIsNotText)
{
    writeIni(GetParam().ini);
    StoredSettings read{"before.txt", 11, 22, 33};
    EXPECT_EQ(thrownMessage([&] { ReadPass(read); }), GetParam().message);
    EXPECT_EQ(read, GetParam().expected);
}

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

TEST_P(BrokenStoreTest, ReadPassGivesDefaults)
{
    GetParam().make(home_.path());
    StoredSettings read{"before.txt", 11, 22, 33};
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
}

void makeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QByteArray GarbageBytes("\xff\xfe\x00\x01[\x00]]=\n==\n\x80\x81\x0d\xc3(", 18);

INSTANTIATE_TEST_SUITE_P(
    Values, BrokenStoreTest,
    ::testing::Values(BrokenStoreCase{"GarbageBytes",
                                      [](const QString& home) {
                                          QDir().mkpath(home + "/mivo");
                                          makeFile(home + "/mivo/glossik.ini", GarbageBytes);
                                      }},
                      BrokenStoreCase{
                          "IniIsFolder",
                          [](const QString& home) { QDir().mkpath(home + "/mivo/glossik.ini"); }},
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

TEST_F(SettingsStore, OrganisationWideFileIsNotRead)
{
    makeFile(home_.path() + "/mivo.ini", "[SECTION1]\nFILE=other.txt\nTOP=5\n");
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"word.txt", 0, 0, 0}));
}

TEST_F(SettingsStore, CloseWithNothingChangedWritesSameFile)
{
    const QByteArray stored = "[SECTION1]\nFILE=\nLEF=300\nNOR=7\nTOP=-20\n";
    writeIni(stored);
    StoredSettings read;
    ReadPass(read);
    WritePass(read.TermFileName, read.Top, read.Left, read.PrefixMode);
    EXPECT_EQ(readIni(), stored);
}

TEST_F(SettingsStore, WritePassReplacesGarbageFile)
{
    writeIni(GarbageBytes);
    WritePass("terms.txt", 1, 2, 3);
    StoredSettings read;
    ReadPass(read);
    EXPECT_EQ(read, (StoredSettings{"terms.txt", 1, 2, 3}));
}

// Caps the size of any file this process writes, which holds for root too;
// a write past the cap fails with EFBIG instead of raising SIGXFSZ. The cap
// stays below the size of the lock file QSettings writes first, so that
// every write fails before it touches the settings file.
class FileSizeCap {
public:
    FileSizeCap()
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        capped.rlim_cur = 10;
        ok_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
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
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(tree(), before);
}

// Made with files in the way and a file size cap rather than permissions,
// which root ignores.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteFailureTest,
    ::testing::Values(
        WriteFailureCase{"FolderIsFile", [](const QString& home) { makeFile(home + "/mivo", "x"); },
                         false, "キー SECTION1 の作成に失敗しました"},
        WriteFailureCase{"IniIsFolder",
                         [](const QString& home) { QDir().mkpath(home + "/mivo/glossik.ini"); },
                         false, "'FILE' の設定に失敗しました"},
        WriteFailureCase{"DiskFull",
                         [](const QString& home) {
                             QDir().mkpath(home + "/mivo");
                             makeFile(home + "/mivo/glossik.ini",
                                      "[SECTION1]\nFILE=old.txt\nLEF=5\nNOR=0\nTOP=6\n");
                         },
                         true, "'FILE' の設定に失敗しました"}),
    caseName<WriteFailureCase>);

TEST_F(SettingsStore, EachWriteIsOnDiskBeforeTheNext)
{
    RegIniFile store(KeyPath);
    store.WriteString(Section, "FILE", "new.txt");
    const QString message = [&] {
        const FileSizeCap cap;
        EXPECT_TRUE(cap.ok());
        return thrownMessage([&] { store.WriteInteger(Section, "TOP", 329); });
    }();
    EXPECT_EQ(message, "'TOP' の設定に失敗しました");
    EXPECT_EQ(readIni(), "[SECTION1]\nFILE=new.txt\n");
    EXPECT_EQ(folderEntries(), QStringList("glossik.ini"));
}

} // namespace
} // namespace test
} // namespace glossik
