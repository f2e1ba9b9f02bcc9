#include "RegIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <utility>

namespace glossik {

namespace {

QString sectionKey(const QString& section, const QString& name)
{
    return section + u'/' + name;
}

[[noreturn]] void throwBadType(const QString& name)
{
    throw ERegistryException(QStringLiteral("'%1' のデータ型が不正です").arg(name));
}

[[noreturn]] void throwCannotCreateKey(const QString& section)
{
    throw ERegistryException(QStringLiteral("キー %1 の作成に失敗しました").arg(section));
}

[[noreturn]] void throwCannotSet(const QString& name)
{
    throw ERegistryException(QStringLiteral("'%1' の設定に失敗しました").arg(name));
}

std::optional<int> toInt32(const QString& text)
{
    const bool negative = text.startsWith(u'-');
    const qsizetype first = negative ? 1 : 0;
    if (text.size() == first)
        return std::nullopt;
    // One past INT_MAX, so that INT_MIN still converts.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    if (!negative && magnitude == limit)
        return std::nullopt;
    return int(negative ? -magnitude : magnitude);
}

} // namespace

ERegistryException::ERegistryException(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8())
{
}

RegIniFile::RegIniFile(const QString& keyPath)
{
#ifdef Q_OS_WIN
    nativePath_ = QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
#else
    // "mivo\glossik": the first part names the folder, the rest the file.
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        organisation_ = parts.takeFirst();
    application_ = parts.join(u'/');
    const std::unique_ptr<QSettings> settings = open();
    QDir().mkpath(QFileInfo(settings->fileName()).absolutePath());
#endif
}

RegIniFile::~RegIniFile() = default;

std::unique_ptr<QSettings> RegIniFile::open() const
{
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(nativePath_, QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                organisation_, application_);
#endif
    // A registry key has no system-wide or organisation-wide fallback.
    settings->setFallbacksEnabled(false);
    return settings;
}

std::optional<QString> RegIniFile::readText(const QString& section, const QString& name) const
{
    // A file that cannot be read or parsed is no error: QSettings then holds
    // no value, or those it could make out of the file.
    const std::unique_ptr<QSettings> settings = open();
    const QString key = sectionKey(section, name);
    if (!settings->contains(key))
        return std::nullopt;
    const QVariant value = settings->value(key);
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        // Registry text ends at its first NUL.
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }
    // A typed value without data reads as empty text, like an empty binary
    // value in the registry; a list (unquoted comma) or any typed value with
    // data is not text.
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return QString();
    throwBadType(name);
}

QString RegIniFile::ReadString(const QString& section, const QString& name,
                               const QString& defaultText) const
{
    return readText(section, name).value_or(defaultText);
}

int RegIniFile::ReadInteger(const QString& section, const QString& name, int defaultValue) const
{
    const std::optional<QString> text = readText(section, name);
    if (!text)
        return defaultValue;
    return toInt32(*text).value_or(defaultValue);
}

void RegIniFile::WriteString(const QString& section, const QString& name, const QString& text)
{
    const std::unique_ptr<QSettings> settings = open();
#ifndef Q_OS_WIN
    // The folder stands for the settings key and is what "creating the key"
    // can fail on; the file itself failing is a value that cannot be set.
    if (!QDir().mkpath(QFileInfo(settings->fileName()).absolutePath()))
        throwCannotCreateKey(section);
#endif
    if (!settings->isWritable())
        throwCannotSet(name);
    settings->setValue(sectionKey(section, name), text);
    // Each write reaches the disk before the next one starts. QSettings writes
    // through a save file, so a write whose file cannot be made, locked or
    // renamed leaves the earlier file whole; Qt 6.4 does not notice a short
    // write on a full disk, though.
    settings->sync();
    // FormatError only says the earlier file was malformed; it has still been
    // replaced.
    if (settings->status() == QSettings::AccessError)
        throwCannotSet(name);
}

void RegIniFile::WriteInteger(const QString& section, const QString& name, int value)
{
    WriteString(section, name, QString::number(value));
}

} // namespace glossik
