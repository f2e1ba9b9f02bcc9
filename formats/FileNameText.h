#pragma once
// A file name as the window holds it, text, that keeps the system's bytes.
// POSIX names are bytes, mostly UTF-8, but a name copied from a Latin-1 or
// code page 932 system is not; QFile::decodeName makes each such byte
// U+FFFD and the file can no longer be opened. Here a byte that is no part
// of a UTF-8 character becomes the lone surrogate U+DC80–U+DCFF, which no
// UTF-8 text holds, and goes back to the very byte (as Python's
// surrogateescape does).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace glossik::formats {

QString NameFromBytes(QByteArrayView bytes);
QByteArray NameBytes(QStringView name);

// What QFileInfo::exists and QDir::setCurrent do, by the name's bytes.
bool NameExists(const QString& name);
bool SetCurrentFolder(const QString& folder);

} // namespace glossik::formats
