#pragma once
// A registry key seen as an INI-like store of sections and named text values.
//
// On Windows the key lives in the current user's registry. Elsewhere it is an
// INI file under the user's configuration folder: "mivo\glossik" becomes
// $XDG_CONFIG_HOME/mivo/glossik.ini (~/.config/mivo/glossik.ini by default),
// each section an INI group. Every read or write opens the store for that one
// operation, and every write reaches the disk before it returns, so a run of
// writes that fails part-way leaves the earlier ones in place.

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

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
    // default; a value that is not plain text throws ERegistryException.
    QString ReadString(const QString& section, const QString& name,
                       const QString& defaultText) const;
    // Reads as ReadString does and converts the text; only an optional minus
    // sign followed by ASCII digits, within the signed 32-bit range, converts
    // (no blanks, no plus sign, no hex). Anything else gives the default.
    int ReadInteger(const QString& section, const QString& name, int defaultValue) const;

    // Throws ERegistryException when the store's folder cannot be made or the
    // value cannot be stored.
    void WriteString(const QString& section, const QString& name, const QString& text);
    void WriteInteger(const QString& section, const QString& name, int value);

private:
    std::unique_ptr<QSettings> open() const;
    std::optional<QString> readText(const QString& section, const QString& name) const;

#ifdef Q_OS_WIN
    QString nativePath_;
#else
    QString organisation_;
    QString application_;
#endif
};

} // namespace glossik
