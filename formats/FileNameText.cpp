/*
 * Carries file names between the system's bytes and QString so that bytes which are not UTF-8
 * survive the round trip. NameFromBytes decodes strictly and escapes what CharacterLength refuses;
 * NameBytes undoes exactly that. The two file system calls go through NameBytes on POSIX and leave
 * the name to Qt on Windows.
 */
#include "FileNameText.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glossik::formats {
namespace {

// The byte is added to this, so 0xE9 becomes U+DCE9. Bytes below 0x80 are never escaped, as
// CharacterLength accepts them all.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the UTF-8 character at bytes[i], or 0 when none starts there
// (a stray byte, a cut or overlong form, a surrogate, beyond U+10FFFF).
qsizetype CharacterLength(QByteArrayView bytes, qsizetype i, char32_t& code)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    qsizetype length = 0;
    // The smallest code that needs this many bytes. A smaller one is overlong, as 0xC0 0x80 for
    // U+0000, and would not go back to the same bytes.
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // Refusing surrogates keeps the escapes unambiguous: 0xED 0xB3 0xA9 would decode to U+DCE9,
    // which NameBytes turns into the single byte 0xE9.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString NameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const qsizetype length = CharacterLength(bytes, i, code);
        if (length == 0) {
            name +=
                QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        name += QString::fromUcs4(&code, 1);
        i += length;
    }
    return name;
}

QByteArray NameBytes(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
            bytes += static_cast<char>(c - kEscapedByte);
            continue;
        }
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        // Any other lone surrogate is no name's: as QString::toUtf8 has it.
        bytes += name.sliced(i, pair ? 2 : 1).toUtf8();
        // Steps over the low half, which could pass for an escape: U+1F480 is 0xD83D 0xDC80, and
        // its second unit would add a stray byte 0x80.
        if (pair)
            ++i;
    }
    return bytes;
}

bool NameExists(const QString& name)
{
#ifdef Q_OS_WIN
    return QFileInfo::exists(name);
#else
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as absent, as does a name that
    // can't be reached.
    return ::stat(NameBytes(name).constData(), &st) == 0;
#endif
}

bool SetCurrentFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    return QDir::setCurrent(folder);
#else
    // Changes the folder of the whole process, so relative names in other threads are affected
    // too.
    return ::chdir(NameBytes(folder).constData()) == 0;
#endif
}

} // namespace glossik::formats
