#include "ReliabilityFixture.h"
#include "glossik/testing/FormSearches.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>

#include <QClipboard>
#include <QGuiApplication>

#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include <cerrno>
#include <csignal>
#include <random>

namespace glossik::ui::test {
namespace {

// Binary, Zip: refused as content no form reads, named in the status.
enum class Outcome { Hits, NotFound, CannotOpen, CannotRead, Binary, Zip };

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void Link(const QString& target, const QString& path)
{
    QFile::link(target, path);
}

// Seeded bytes, none of them one of `excluded`.
QByteArray RandomBytes(int count, unsigned seed, const QByteArray& excluded = {})
{
    std::mt19937 random(seed);
    QByteArray bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const char b = static_cast<char>(random() & 0xFF);
        if (!excluded.contains(b))
            bytes.append(b);
    }
    return bytes;
}

// How many hits the streaming search, which shares no loading code with the
// table the window fills, finds for the same text in the same file.
int StreamingHits(const QString& file, const QString& typed)
{
    SearchState state;
    state.SearchText = SearchBytes(typed);
    SearchTermFile(QFile::encodeName(file).toStdString(), state,
                   [](int32_t, std::string_view, std::string_view) {});
    return state.HitCount;
}

QString Shown(const TFZel& form, int column, int row)
{
    const QAbstractItemModel* model = form.Sgrid->model();
    return model->data(model->index(row, column)).toString();
}

// ---------------------------------------------------------------------------
// Term files the loader must survive.

struct TermFileCase {
    const char* name;
    void (*make)(const QDir& work, const QDir& config);
    const char* typed;
    Outcome outcome;
    int hits;             // with Hits; -1: as many as the streaming search finds
    const char* fileName; // with CannotOpen: the name the status text carries
    void (*check)(const TFZel& form);
};

void PrintTo(const TermFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadTermFileTest : public ReliabilityFixture,
                        public ::testing::WithParamInterface<TermFileCase> {};

TEST_P(BadTermFileTest, ClearOutcomeTheSameTwice)
{
    const TermFileCase& c = GetParam();
    c.make(QDir(work_.path()), QDir(config_.path()));
    TFZel& form = Open();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    int hits = c.outcome == Outcome::Hits ? c.hits : 0;
    if (hits < 0)
        hits = StreamingHits(work_.filePath("word.txt"), QString::fromUtf8(c.typed));
    const QString status =
        c.outcome == Outcome::Hits       ? FoundText(hits)
        : c.outcome == Outcome::NotFound ? kNotFound
        : c.outcome == Outcome::CannotRead
            ? QStringLiteral("用語ファイル「%1」を読み込めませんでした（%2）。")
                  .arg(QString::fromUtf8(c.fileName), QString::fromLocal8Bit(std::strerror(EIO)))
        : c.outcome == Outcome::Binary
            ? QStringLiteral(
                  "用語ファイル「word.txt」を読み込めませんでした（バイナリデータのようです）。")
        : c.outcome == Outcome::Zip
            ? QStringLiteral(
                  "用語ファイル「word.txt」を読み込めませんでした（zip ファイルのようです）。")
            : CannotOpenText(c.fileName);
    // A second run of the same search reads the file again into the reused
    // buffer and must come out the same.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Search(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.Lb_ex->text(), status);
        EXPECT_EQ(unit_->HitCount, hits);
        EXPECT_EQ(form.Sgrid->RowCount(), std::max(hits, 1));
        EXPECT_EQ(form.height(), hits > 0 ? 280 : 110);
        if (c.check)
            c.check(form);
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Each invalid sequence shows as U+FFFD, with the valid text around it kept.
void CheckReplacementCharacters(const TFZel& form)
{
    const QString expected[] = {
        QStringLiteral("x\uFFFDy"),  // 0xA0: no character
        QStringLiteral("x\uFFFDy"),  // 0x85 0x40: a free slot of the double-byte table
        QStringLiteral("x\uFFFD0y"), // 0x82 then "0", which cannot end a double-byte sign
        QStringLiteral("x\uFFFDy"),  // 0xFD: no character
        QStringLiteral("x\uFFFD"),   // a lead byte with the field ending after it
    };
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(form.Sgrid->CellText(1, row), expected[row]) << "row " << row;
        EXPECT_EQ(Shown(form, 1, row), expected[row]) << "row " << row;
    }
}

void CheckMegabyteFields(const TFZel& form)
{
    EXPECT_EQ(form.Sgrid->CellText(0, 0).size(), 6 + (1 << 20));
    EXPECT_EQ(form.Sgrid->CellText(1, 0).size(), 7 + (1 << 20));
    EXPECT_TRUE(form.Sgrid->CellText(1, 0).startsWith(QStringLiteral("needle b")));
    EXPECT_EQ(Shown(form, 1, 0).size(), 7 + (1 << 20));
}

void CheckBinaryNeighbour(const TFZel& form)
{
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("glossik"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("binary hit"));
}

// 64 KiB of zeros and every other byte that is neither a letter nor a
// separator.
QByteArray Junk()
{
    QByteArray excluded("\t\n\x0b\x0c\r \x1a");
    for (char c = 'A'; c <= 'Z'; ++c)
        excluded.append(c).append(char(c + 32));
    return RandomBytes(1 << 16, 7, excluded);
}

// An EUC-JP glossary's row, JIS X 0212's 丂 included, drawn as its
// characters and read back the same.
void CheckEucJpRow(const TFZel& form)
{
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("漢字"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("かんじ 丂"));
    EXPECT_EQ(Shown(form, 1, 0), QStringLiteral("かんじ 丂"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadTermFileTest,
    ::testing::Values(
        TermFileCase{"MissingFile", [](const QDir&, const QDir&) {}, "a", Outcome::CannotOpen, 0,
                     "word.txt", nullptr},
        TermFileCase{"FolderWithTheFilesName",
                     [](const QDir& work, const QDir&) { work.mkdir("word.txt"); }, "a",
                     Outcome::CannotOpen, 0, "word.txt", nullptr},
        TermFileCase{"DanglingLink",
                     [](const QDir& work, const QDir&) {
                         Link(work.filePath("gone.txt"), work.filePath("word.txt"));
                     },
                     "a", Outcome::CannotOpen, 0, "word.txt", nullptr},
        TermFileCase{"EmptyNameFromTheSettings",
                     [](const QDir& work, const QDir& config) {
                         Put(work.filePath("word.txt"), "a b\r\n");
                         config.mkpath("mivo");
                         Put(config.filePath("mivo/glossik.ini"), "[SECTION1]\nFILE=\n");
                     },
                     "a", Outcome::CannotOpen, 0, "", nullptr},
        // Opens, but the first read fails (EIO): an error with its reason,
        // never "not found".
        TermFileCase{"ReadFailsAfterOpening",
                     [](const QDir& work, const QDir&) {
                         Link("/proc/self/mem", work.filePath("word.txt"));
                     },
                     "a", Outcome::CannotRead, 0, "word.txt", nullptr},
        TermFileCase{"EmptyFile",
                     [](const QDir& work, const QDir&) { Put(work.filePath("word.txt"), {}); }, "a",
                     Outcome::NotFound, 0, nullptr, nullptr},
        TermFileCase{"OnlySeparators",
                     [](const QDir& work, const QDir&) {
                         Put(work.filePath("word.txt"), "\r\n \t\x0b\x0c\r\n\r\r  ");
                     },
                     " ", Outcome::NotFound, 0, nullptr, nullptr},
        // Zeros and every other byte that is neither a letter nor a separator,
        // then an ordinary entry: binary data, refused, never shown as hits.
        TermFileCase{"BinaryWithZeros",
                     [](const QDir& work, const QDir&) {
                         QByteArray bytes = Junk();
                         bytes.replace(0, 1, QByteArray(1, '\0'));
                         Put(work.filePath("word.txt"), bytes + " tail\r\nglossik binary_hit\r\n");
                     },
                     "glossik", Outcome::Binary, 0, nullptr, nullptr},
        // EUC-JP, as Debian's dictionaries are: found as its characters.
        TermFileCase{"EucJp",
                     [](const QDir& work, const QDir&) {
                         Put(work.filePath("word.txt"), "\xB4\xC1\xBB\xFA \xA4\xAB\xA4\xF3"
                                                        "\xA4\xB8_\x8F\xB0\xA1\r\n"
                                                        "\xBC\xAD\xBD\xF1 \xA4\xB8\xA4\xB7"
                                                        "\xA4\xE7\r\n");
                     },
                     "漢字", Outcome::Hits, 1, nullptr, &CheckEucJpRow},
        // An archive saved under the glossary's name, whose member names
        // would otherwise be hits.
        TermFileCase{"ZipArchive",
                     [](const QDir& work, const QDir&) {
                         QByteArray zip("PK\x03\x04", 4);
                         zip += QByteArray(22, '\0');
                         zip += char(9);
                         zip += QByteArray(3, '\0');
                         zip += "notes.txt PK notes";
                         Put(work.filePath("word.txt"), zip);
                     },
                     "notes", Outcome::Zip, 0, nullptr, nullptr},
        // The form is judged by the first 4 KiB: text there, the same bytes
        // after it are read as the term file, and the entry past them is
        // found whole.
        TermFileCase{"BinaryAfterTextualHead",
                     [](const QDir& work, const QDir&) {
                         QByteArray text;
                         while (text.size() < 8192)
                             text += "term entry\r\n";
                         Put(work.filePath("word.txt"),
                             text + Junk() + " tail\r\nglossik binary_hit\r\n");
                     },
                     "glossik", Outcome::Hits, 1, nullptr, &CheckBinaryNeighbour},
        // Every byte value but Ctrl-Z, which would end the file at once.
        TermFileCase{"RandomBytes",
                     [](const QDir& work, const QDir&) {
                         Put(work.filePath("word.txt"), RandomBytes(1 << 18, 11, "\x1a"));
                     },
                     "a", Outcome::Binary, 0, nullptr, nullptr},
        TermFileCase{"InvalidCodePage932",
                     [](const QDir& work, const QDir&) {
                         Put(work.filePath("word.txt"), "bad1 x\xa0y\r\n"
                                                        "bad2 x\x85\x40y\r\n"
                                                        "bad3 x\x82\x30y\r\n"
                                                        "bad4 x\xfdy\r\n"
                                                        "bad5 x\x81\r\n");
                     },
                     "bad", Outcome::Hits, 5, nullptr, &CheckReplacementCharacters},
        TermFileCase{"OneMegabyteFields",
                     [](const QDir& work, const QDir&) {
                         Put(work.filePath("word.txt"), "needle" + QByteArray(1 << 20, 'a') +
                                                            " needle_" + QByteArray(1 << 20, 'b') +
                                                            "\r\nother x\r\n");
                     },
                     "needle", Outcome::Hits, 1, nullptr, &CheckMegabyteFields}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The term file changes between two searches: the second shows what is there
// now.

struct ChangeCase {
    const char* name;
    void (*change)(const QString& path);
    Outcome outcome;
    int hits;
    const char* lastLeft; // the last hit's cells
    const char* lastRight;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class TermFileChangeTest : public ReliabilityFixture,
                           public ::testing::WithParamInterface<ChangeCase> {};

QByteArray Entries(int count, const char* right)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "key" + QByteArray::number(i).rightJustified(2, '0') + ' ' + right + "\r\n";
    return bytes;
}

TEST_P(TermFileChangeTest, SecondSearchShowsTheNewContent)
{
    const ChangeCase& c = GetParam();
    WriteTerms(Entries(30, "old_value"));
    TFZel& form = Open();
    Search(QStringLiteral("key"));
    ASSERT_EQ(unit_->HitCount, 30);
    c.change(work_.filePath("word.txt"));
    Search(QStringLiteral("key"));
    const QString status = c.outcome == Outcome::Hits       ? FoundText(c.hits)
                           : c.outcome == Outcome::NotFound ? kNotFound
                                                            : CannotOpenText("word.txt");
    EXPECT_EQ(form.Lb_ex->text(), status);
    EXPECT_EQ(unit_->HitCount, c.hits);
    EXPECT_EQ(form.Sgrid->RowCount(), std::max(c.hits, 1));
    EXPECT_EQ(form.height(), c.hits > 0 ? 280 : 110);
    if (c.hits > 0) {
        EXPECT_EQ(form.Sgrid->CellText(0, c.hits - 1), QString::fromUtf8(c.lastLeft));
        EXPECT_EQ(form.Sgrid->CellText(1, c.hits - 1), QString::fromUtf8(c.lastRight));
    }
    EXPECT_TRUE(errors_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TermFileChangeTest,
    ::testing::Values(ChangeCase{"TruncatedToNothing",
                                 [](const QString& path) { QFile::resize(path, 0); },
                                 Outcome::NotFound, 0, nullptr, nullptr},
                      // Cut inside the fourth entry's second field: what is left of it counts.
                      ChangeCase{"TruncatedInsideAnEntry",
                                 [](const QString& path) { QFile::resize(path, 3 * 17 + 8); },
                                 Outcome::Hits, 4, "key03", "ol"},
                      ChangeCase{"RewrittenShorter",
                                 [](const QString& path) { Put(path, "key99 new_text\r\n"); },
                                 Outcome::Hits, 1, "key99", "new text"},
                      // Overwritten from the start without truncating, then grown.
                      ChangeCase{"OverwrittenInPlaceAndLonger",
                                 [](const QString& path) {
                                     QFile file(path);
                                     if (file.open(QIODevice::ReadWrite))
                                         file.write(Entries(40, "changed"));
                                 },
                                 Outcome::Hits, 40, "key39", "changed"},
                      ChangeCase{"ReplacedByRename",
                                 [](const QString& path) {
                                     Put(path + ".new", "key77 renamed\r\n");
                                     ::rename(QFile::encodeName(path + ".new").constData(),
                                              QFile::encodeName(path).constData());
                                 },
                                 Outcome::Hits, 1, "key77", "renamed"},
                      ChangeCase{"Deleted", [](const QString& path) { QFile::remove(path); },
                                 Outcome::CannotOpen, 0, nullptr, nullptr},
                      ChangeCase{"ReplacedByFolder",
                                 [](const QString& path) {
                                     QFile::remove(path);
                                     QDir().mkdir(path);
                                 },
                                 Outcome::CannotOpen, 0, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A term file the user may not read. The tests run as root, who may read
// anything, so the search runs in a child that has become "nobody".

using BadInputTest = ReliabilityFixture;

// Leaves root for nobody (65534), who is neither the owner nor in the group
// of the test's files; returns an empty text on success.
std::string DropToNobody()
{
    if (::geteuid() != 0)
        return {}; // already an ordinary user: file modes apply as they are
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return "cannot become nobody";
    return ::setuid(0) == 0 ? "could become root again" : "";
}

TEST_F(BadInputTest, FileTheUserMayNotRead)
{
    WriteTerms("alpha beta\r\n");
    const QByteArray path = QFile::encodeName(work_.filePath("word.txt"));
    ASSERT_EQ(::chmod(path.constData(), 0), 0);
    // Only the file itself keeps the reader out, not its folder.
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    const std::string out = RunInChild([] {
        if (std::string failure = DropToNobody(); !failure.empty())
            return failure;
        std::string out;
        errno = 0;
        std::FILE* file = std::fopen("word.txt", "rb");
        out += file ? "fopen opened\n" : errno == EACCES ? "fopen EACCES\n" : "fopen other\n";
        if (file)
            std::fclose(file);
        UZel unit;
        TFZel form(unit);
        form.SetSearchWaits(true);
        form.show();
        form.Edit1->setText(QStringLiteral("alpha"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        out += form.Lb_ex->text().toStdString() + '\n';
        out += "hits " + std::to_string(unit.HitCount) + ", rows " +
               std::to_string(form.Sgrid->RowCount()) + ", height " +
               std::to_string(form.height()) + '\n';
        return out;
    });
    EXPECT_EQ(out, "fopen EACCES\n" + CannotOpenText("word.txt").toStdString() +
                       "\nhits 0, rows 1, height 110\n");
    EXPECT_TRUE(errors_.isEmpty());
}

// A FIFO where the term file should be: no writer ever comes, so opening it
// for reading can wait for ever. The search must end all the same, with one
// of the window's own outcomes.
TEST_F(BadInputTest, FifoDoesNotHangTheSearch)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(work_.filePath("word.txt")).constData(), 0644), 0);
    const std::string out = RunInChild(
        [] {
            UZel unit;
            TFZel form(unit);
            form.SetSearchWaits(true);
            form.show();
            form.Edit1->setText(QStringLiteral("alpha"));
            QTest::keyClick(form.Edit1, Qt::Key_Return);
            return form.Lb_ex->text().toStdString();
        },
        5000);
    EXPECT_TRUE(out == CannotOpenText("word.txt").toStdString() || out == kNotFound.toStdString())
        << out;
}

// ---------------------------------------------------------------------------
// A term file of about 200 MB: every search reads it whole.

using BadInputSlowTest = ReliabilityFixture;

TEST_F(BadInputSlowTest, TwoHundredMegabyteFile)
{
    // 10000 lines of 100 bytes a block, one in a hundred holding "needle".
    QByteArray block;
    for (int i = 0; i < 10000; ++i) {
        QByteArray line = 'w' + QByteArray::number(i).rightJustified(5, '0') + ' ' +
                          (i % 100 == 0 ? "needle_" : "filler_");
        line += QByteArray(98 - line.size(), 'x') + "\r\n";
        block += line;
    }
    ASSERT_EQ(block.size(), 1000000);
    constexpr int kBlocks = 210;
    {
        QFile file(work_.filePath("word.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < kBlocks; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }
    TFZel& form = Open();
    QElapsedTimer clock;
    clock.start();
    Search(QStringLiteral("needle"));
    const qint64 firstSearch = clock.restart();
    EXPECT_EQ(unit_->HitCount, 100 * kBlocks);
    EXPECT_EQ(form.Lb_ex->text(), FoundText(100 * kBlocks));
    EXPECT_EQ(form.Sgrid->RowCount(), 100 * kBlocks);
    EXPECT_EQ(form.Sgrid->CellText(0, 100 * kBlocks - 1), QStringLiteral("w09900"));
    EXPECT_TRUE(form.Sgrid->CellText(1, 0).startsWith(QStringLiteral("needle xxx")));
    Search(QStringLiteral("no such term"));
    const qint64 secondSearch = clock.elapsed();
    EXPECT_EQ(form.Lb_ex->text(), kNotFound);
    EXPECT_EQ(form.Sgrid->RowCount(), 1);
    // How long they took is for bench/, not a test: printed for a person.
    std::printf("200 MB searches: %lld ms with hits, %lld ms without\n",
                static_cast<long long>(firstSearch), static_cast<long long>(secondSearch));
}

// ---------------------------------------------------------------------------
// Settings that cannot be read as they should, or cannot be written.

struct SettingsCase {
    const char* name;
    void (*make)(const QDir& config);
    const char* startError; // as shown, or nullptr
    const char* termFile;   // TermFileName after the start
    const char* closeError; // as shown, "{config}" for the folder; or nullptr
    const char* kept;       // a file under the config folder whose bytes a failed close keeps
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFaultTest : public ReliabilityFixture,
                          public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFaultTest, ShownAsThePlatformDoesAndTheWindowGoesOn)
{
    const SettingsCase& c = GetParam();
    c.make(QDir(config_.path()));
    const QString kept = c.kept ? config_.filePath(c.kept) : QString();
    const QByteArray keptBytes = c.kept ? ReadAll(kept) : QByteArray();
    WriteTerms("alpha beta\r\n");
    TFZel& form = Open();
    EXPECT_EQ(errors_, c.startError ? QStringList{QString::fromUtf8(c.startError)} : QStringList{});
    errors_.clear();
    EXPECT_EQ(unit_->TermFileName, QString::fromUtf8(c.termFile));

    // The window keeps working: a file can be chosen and searched.
    OpenDialog::SetTestAnswer(
        [this](const OpenDialog&) -> std::optional<QString> { return work_.filePath("word.txt"); });
    form.Open1->trigger();
    QCoreApplication::processEvents();
    Search(QStringLiteral("alpha"));
    EXPECT_EQ(form.Lb_ex->text(), FoundText(1));

    const bool closed = form.close();
    if (c.closeError) {
        EXPECT_FALSE(closed);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(errors_, QStringList{QString::fromUtf8(c.closeError)
                                           .replace(QStringLiteral("{config}"), config_.path())});
        if (c.kept) {
            EXPECT_EQ(ReadAll(kept), keptBytes);
        }
        Search(QStringLiteral("beta"));
        EXPECT_EQ(form.Lb_ex->text(), FoundText(1));
    } else {
        EXPECT_TRUE(closed);
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
        // The file written over the faulty one reads back whole.
        QSettings ini(IniPath(), QSettings::IniFormat);
        EXPECT_EQ(ini.status(), QSettings::NoError);
        EXPECT_EQ(IniValue("FILE"), QStringLiteral("word.txt"));
        EXPECT_EQ(IniValue("TOP"), QString::number(form.Top()));
        EXPECT_EQ(IniValue("LEF"), QString::number(form.Left()));
        EXPECT_EQ(IniValue("NOR"), QString::number(unit_->PrefixMode));
    }
}

void Ini(const QDir& config, const QByteArray& body)
{
    config.mkpath("mivo");
    Put(config.filePath("mivo/glossik.ini"), body);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsFaultTest,
    ::testing::Values(
        SettingsCase{"GarbageBytes",
                     [](const QDir& config) {
                         Ini(config, RandomBytes(4096, 3) + "\n[\n=\x00=\n[SECTION1\n@Variant(\n");
                     },
                     nullptr, "word.txt", nullptr, nullptr},
        SettingsCase{"TopIsAList",
                     [](const QDir& config) {
                         Ini(config, "[SECTION1]\nFILE=kept.txt\nTOP=1,2\nLEF=5\nNOR=1\n");
                     },
                     "'TOP' のデータ型が不正です.", "kept.txt", nullptr, nullptr},
        // FILE is read first: nothing has been read when it fails.
        SettingsCase{
            "FileIsAByteArray",
            [](const QDir& config) { Ini(config, "[SECTION1]\nFILE=@ByteArray(abc)\nTOP=3\n"); },
            "'FILE' のデータ型が不正です.", "", nullptr, nullptr},
        SettingsCase{"NorIsAVariant",
                     [](const QDir& config) {
                         config.mkpath("mivo");
                         QSettings ini(config.filePath("mivo/glossik.ini"), QSettings::IniFormat);
                         ini.setValue("SECTION1/FILE", "kept.txt");
                         ini.setValue("SECTION1/NOR", QDateTime::fromSecsSinceEpoch(0));
                     },
                     "'NOR' のデータ型が不正です.", "kept.txt", nullptr, nullptr},
        SettingsCase{"SettingsFolderIsAFile",
                     [](const QDir& config) { Put(config.filePath("mivo"), "not a folder\n"); },
                     nullptr, "word.txt",
                     "キー SECTION1 の作成に失敗しました\n{config}/mivo: フォルダーではありません.",
                     "mivo"},
        // Something other than a file where the settings file belongs: the
        // defaults, said at the start, and nothing written at the close.
        SettingsCase{
            "SettingsFileIsAFolder",
            [](const QDir& config) {
                config.mkpath("mivo/glossik.ini");
                Put(config.filePath("mivo/glossik.ini/inside"), "untouched\n");
            },
            "'FILE' のデータ型が不正です.", "word.txt",
            "'FILE' の設定に失敗しました\n{config}/mivo/glossik.ini: 通常のファイルではありません.",
            "mivo/glossik.ini/inside"},
        // Opened blocking, a FIFO hung the start and the close.
        SettingsCase{
            "SettingsFileIsAFifo",
            [](const QDir& config) {
                config.mkpath("mivo");
                ::mkfifo(QFile::encodeName(config.filePath("mivo/glossik.ini")), 0600);
            },
            "'FILE' のデータ型が不正です.", "word.txt",
            "'FILE' の設定に失敗しました\n{config}/mivo/glossik.ini: 通常のファイルではありません.",
            nullptr},
        SettingsCase{
            "SettingsFileIsASocket",
            [](const QDir& config) {
                config.mkpath("mivo");
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const QByteArray path = QFile::encodeName(config.filePath("mivo/glossik.ini"));
                std::memcpy(address.sun_path, path.constData(),
                            std::min(path.size(), qsizetype(sizeof address.sun_path - 1)));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                ::close(fd);
            },
            "'FILE' のデータ型が不正です.", "word.txt",
            "'FILE' の設定に失敗しました\n{config}/mivo/glossik.ini: 通常のファイルではありません.",
            nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that fails where an earlier settings file stands: the earlier
// file's bytes stay as they were, and nothing else is left beside it. Each
// fault is made in a child, so the limits never reach the rest of the run.

struct WriteFaultCase {
    const char* name;
    std::string (*fault)(const QByteArray& folder, const QByteArray& file);
    const char* reason; // the message's second line, "{config}" for the folder
};

void PrintTo(const WriteFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsWriteFaultTest : public ReliabilityFixture,
                               public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(SettingsWriteFaultTest, EarlierFileStaysWhole)
{
    const QByteArray earlier = "[SECTION1]\nFILE=earlier.txt\nLEF=22\nNOR=1\nTOP=11\n";
    WriteIni(earlier.mid(11));
    ASSERT_EQ(ReadAll(IniPath()), earlier);
    WriteFile(work_.filePath("earlier.txt"), "alpha beta\r\n");
    const QByteArray folder = QFile::encodeName(config_.filePath("mivo"));
    const QByteArray file = QFile::encodeName(IniPath());
    // Readable by anyone, so that another user can start the window.
    for (const QString& path : {work_.path(), config_.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);

    const auto fault = GetParam().fault;
    const std::string out = RunInChild([&] {
        if (std::string failure = fault(folder, file); !failure.empty())
            return failure;
        UZel unit;
        TFZel form(unit);
        form.SetSearchWaits(true);
        form.show();
        std::string out = "file " + unit.TermFileName.toStdString() + '\n';
        out += form.close() ? "closed\n" : "stays open\n";
        out += errors_.join('|').toStdString() + '\n';
        form.Edit1->setText(QStringLiteral("alpha"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        out += form.Lb_ex->text().toStdString() + '\n';
        return out;
    });
    ::chmod(folder.constData(), 0755); // so that the folder can be cleaned up
    const QString reason =
        QString::fromUtf8(GetParam().reason).replace(QStringLiteral("{config}"), config_.path());
    EXPECT_EQ(out, "file earlier.txt\nstays open\n'FILE' の設定に失敗しました\n" +
                       reason.toStdString() + ".\n" + FoundText(1).toStdString() + '\n');
    EXPECT_EQ(ReadAll(IniPath()), earlier);
    EXPECT_EQ(QDir(config_.filePath("mivo"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"glossik.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsWriteFaultTest,
    ::testing::Values(
        // The settings folder and file writable by no one but root, and the
        // window run by another user.
        WriteFaultCase{"OtherUserMayNotWrite",
                       [](const QByteArray& folder, const QByteArray& file) -> std::string {
                           if (::chmod(folder.constData(), 0555) != 0 ||
                               ::chmod(file.constData(), 0444) != 0)
                               return "cannot change the modes";
                           return DropToNobody();
                       },
                       "{config}/mivo: 書き込みが許可されていません"},
        // Any file grows to 16 bytes at most, as on a full disk.
        WriteFaultCase{"FileSizeLimit",
                       [](const QByteArray&, const QByteArray&) -> std::string {
                           std::signal(SIGXFSZ, SIG_IGN);
                           rlimit limit{};
                           ::getrlimit(RLIMIT_FSIZE, &limit);
                           limit.rlim_cur = 16;
                           return ::setrlimit(RLIMIT_FSIZE, &limit) == 0
                                      ? ""
                                      : "cannot limit the file size";
                       },
                       "{config}/mivo/glossik.ini: ファイルサイズの上限を超えました"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A pasted search text longer than a line edit's usual limit of 32767
// characters is searched whole: cut there, it would match a second entry.

TEST_F(ReliabilityFixture, LongPastedTextIsSearchedWhole)
{
    struct Case {
        const char* name;
        int length;
    };
    for (const Case c : {Case{"JustPastTheOldLimit", 32768}, Case{"Long", 200000}}) {
        SCOPED_TRACE(c.name);
        const QByteArray common(c.length - 1, 'q');
        WriteTerms(common + "X left\r\n" + common + "Y right\r\nshort q\r\n");
        const QString pasted = QString::fromLatin1(common + "X");
        ASSERT_EQ(StreamingHits(work_.filePath("word.txt"), pasted), 1);
        TFZel& form = Open();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form.Edit1->text().size(), pasted.size());
        EXPECT_EQ(form.Edit1->text(), pasted);
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        EXPECT_EQ(unit_->SearchText.size(), size_t(pasted.size()));
        EXPECT_EQ(form.Lb_ex->text(), FoundText(1));
        EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("left"));
    }
}

} // namespace
} // namespace glossik::ui::test
