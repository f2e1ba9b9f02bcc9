// File names as text that keeps their bytes: every byte string comes back
// as it was, and a UTF-8 name is the text it always was.

#include "FileNameText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::formats {
namespace {

// The utf8 flag picks the second check: true means the text must equal Qt's own UTF-8 reading,
// false that its UTF-8 form must differ from the bytes.
struct NameCase {
    const char* what;
    QByteArray bytes;
    bool utf8;
};

TEST(FileNameText, EveryNameComesBackByteForByte)
{
    const NameCase cases[] = {
        {"ASCII", "word.txt", true},
        {"UTF-8 Japanese", "\xE7\x94\xA8\xE8\xAA\x9E.tsv", true},
        {"a character beyond the BMP", "\xF0\x9F\x98\x80.csv", true},
        {"Latin-1", "caf\xE9.tsv", false},
        {"code page 932", "\x97\x70\x8C\xEA\x8F\x57.txt", false},
        {"code page 932 with a 0x5C trail byte", "\x83\x5C\x83\x74\x83\x67", false},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         false},
        {"a surrogate in UTF-8's form", "\xED\xB0\x80", false},
        {"a cut character at the end", "x\xE3\x81", false},
        {"a cut character before ASCII", "\xE3\x81x", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"every high byte alone", QByteArray("\x80\xBF\xC0\xF5\xFF"), false},
    };
    for (const NameCase& c : cases) {
        const QString name = NameFromBytes(c.bytes);
        EXPECT_EQ(NameBytes(name), c.bytes) << c.what;
        // In the Latin-1 case 0xE9 opens a three-byte UTF-8 sequence but '.' follows, so the name
        // is not valid UTF-8 and its text must not encode straight back to the same bytes.
        if (c.utf8)
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.what;
        else
            EXPECT_NE(name.toUtf8(), c.bytes) << c.what << ": held as escapes";
    }
    // Every single byte and every pair of bytes.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // Appending byte by byte keeps zeros: a = 0, b = 0 gives two bytes, where a C string
            // would end at once.
            QByteArray bytes;
            bytes += static_cast<char>(a);
            bytes += static_cast<char>(b);
            ASSERT_EQ(NameBytes(NameFromBytes(bytes)), bytes) << a << " " << b;
        }
}

TEST(FileNameText, AFileNamedInLatin1IsFoundAndTheFolderEntered)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The raw bytes are joined after encodeName and given to POSIX calls, so no QString conversion
    // touches them before the disk does.
    const QByteArray folder = QFile::encodeName(root.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/caf\xE9.tsv";
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(NameExists(NameFromBytes(file)));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(file))) << "Qt's own decoding loses it";
    // The working folder belongs to the whole process, so it is put back before root removes the
    // tree.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(SetCurrentFolder(NameFromBytes(folder)));
    // A bare name resolves against the working folder, so this holds only if the folder was really
    // entered.
    EXPECT_TRUE(NameExists(NameFromBytes("caf\xE9.tsv")));
    QDir::setCurrent(before);
}

} // namespace
} // namespace glossik::formats
