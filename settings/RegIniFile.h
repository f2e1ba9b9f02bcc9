#pragma once
// A registry key seen as an INI-like store of sections and named text values.
//
// On Windows the key lives in the current user's registry. Elsewhere it is an
// INI file under the user's configuration folder: "mivo\glossik" becomes
// $XDG_CONFIG_HOME/mivo/glossik.ini (~/.config/mivo/glossik.ini by default),
// each section an INI group, in the format QSettings reads and writes. With
// HOME unset, the home folder is the one the password database names. Every
// read or write opens the store for that one operation, and every write
// replaces the whole file at once and reaches the disk before it returns, so
// a run of writes that fails part-way leaves the earlier ones in place and
// the file never half written. Anything but a regular file at the file's
// place (a FIFO, device, socket or folder) is reported, never opened.

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class QSettings;

namespace glossik {

class ERegistryException : public std::exception {
public:
    explicit ERegistryException(QString message);

    QString message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

class RegIniFile {
public:
    // Makes the folder of the store when it can; never reports an error, a
    // store that cannot be reached shows up in the reads and writes.
    explicit RegIniFile(const QString& keyPath);
    ~RegIniFile();
    RegIniFile(const RegIniFile&) = delete;
    RegIniFile& operator=(const RegIniFile&) = delete;

    // A missing section or value, or a store that cannot be read, gives the
    // default; a value that is not plain text, or something other than a
    // file in the store's place, throws ERegistryException.
    QString ReadString(const QString& section, const QString& name,
                       const QString& defaultText) const;
    // Reads as ReadString does and converts the text; only an optional minus
    // sign followed by ASCII digits, within the signed 32-bit range, converts
    // (no blanks, no plus sign, no hex). Anything else gives the default.
    int ReadInteger(const QString& section, const QString& name, int defaultValue) const;

    // Throws ERegistryException when the store's folder cannot be made or the
    // value cannot be stored; the file is then left as it was.
    // The message names the value and, on a line of its own, what went
    // wrong and where (a full disk, a read-only folder, a FIFO in the way).
    void WriteString(const QString& section, const QString& name, const QString& text);
    void WriteInteger(const QString& section, const QString& name, int value);
    // Sets all the values in one replacement of the file, under the lock
    // that keeps other writers out meanwhile: all are stored, or none.
    using NamedText = std::pair<QString, QString>;
    void WriteStrings(const QString& section, const QList<NamedText>& values);

    // Whether something other than a regular file stands where the store's
    // file belongs, so that no value can be read from it.
    bool BlockedByOtherThanFile() const;

private:
    std::optional<QString> readText(const QString& section, const QString& name) const;

#ifdef Q_OS_WIN
    std::unique_ptr<QSettings> open() const;
    QString nativePath_;
#else
    QString path_;
#endif
};

} // namespace glossik
