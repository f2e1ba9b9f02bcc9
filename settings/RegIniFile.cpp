#include "RegIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "FileFault.h"

#ifndef Q_OS_WIN
#include "HomeFolder.h"
#include "IniText.h"
#include "SettingsFile.h"
#include "SettingsLock.h"
#endif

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
    throw ERegistryException(
        QCoreApplication::translate("RegIniFile", "'%1' のデータ型が不正です").arg(name));
}

// The failure as the key's messages have always put it, then on a line of
// its own what went wrong and where, when that is known.
QString WithReason(const QString& message, const std::optional<FileFault>& why)
{
    return why ? message + u'\n' + FaultText(*why) : message;
}

[[noreturn]] void throwCannotSet(const QString& name,
                                 const std::optional<FileFault>& why = std::nullopt)
{
    throw ERegistryException(WithReason(
        QCoreApplication::translate("RegIniFile", "'%1' の設定に失敗しました").arg(name), why));
}

#ifndef Q_OS_WIN // the settings file's own faults
[[noreturn]] void throwCannotCreateKey(const QString& section,
                                       const std::optional<FileFault>& why = std::nullopt)
{
    throw ERegistryException(WithReason(
        QCoreApplication::translate("RegIniFile", "キー %1 の作成に失敗しました").arg(section),
        why));
}

[[noreturn]] void throwCannotRead(const QString& name, const std::optional<FileFault>& why)
{
    throw ERegistryException(WithReason(
        QCoreApplication::translate("RegIniFile", "'%1' の読み込みに失敗しました").arg(name), why));
}
#endif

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

#ifndef Q_OS_WIN
namespace {

bool ReadNothing(QIODevice&, QSettings::SettingsMap&)
{
    return true;
}

bool WriteNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return true;
}

// Where QSettings keeps the INI file of organisation/application, with any
// folder set by QSettings::setPath. An INI QSettings would read the file as
// it is made, blocking on a FIFO; a format of our own with an extension no
// file has names the same place without opening it.
QString IniFilePath(const QString& organisation, const QString& application)
{
    static const QString extension = QStringLiteral("glossik-where");
    static const QSettings::Format where =
        QSettings::registerFormat(extension, ReadNothing, WriteNothing);
    const QSettings probe(where, QSettings::UserScope, organisation, application);
    QString path = probe.fileName();
    path.chop(extension.size());
    return WithHomeFromPasswords(path + QStringLiteral("ini"));
}

} // namespace
#endif

RegIniFile::RegIniFile(const QString& keyPath)
{
#ifdef Q_OS_WIN
    nativePath_ = QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
#else
    // "mivo\glossik": the first part names the folder, the rest the file.
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    const QString organisation = parts.isEmpty() ? QString() : parts.takeFirst();
    path_ = IniFilePath(organisation, parts.join(u'/'));
    MakeFolders(QFileInfo(path_).absolutePath());
#endif
}

RegIniFile::~RegIniFile() = default;

#ifdef Q_OS_WIN
std::unique_ptr<QSettings> RegIniFile::open() const
{
    auto settings = std::make_unique<QSettings>(nativePath_, QSettings::NativeFormat);
    // A registry key has no system-wide or organisation-wide fallback.
    settings->setFallbacksEnabled(false);
    return settings;
}

bool RegIniFile::BlockedByOtherThanFile() const
{
    return false;
}

std::optional<QString> RegIniFile::readText(const QString& section, const QString& name) const
{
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
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return QString();
    throwBadType(name);
}
#else
bool RegIniFile::BlockedByOtherThanFile() const
{
    const SettingsFileContents::State state = ReadSettingsFile(path_).state;
    return state == SettingsFileContents::State::NotAFile ||
           state == SettingsFileContents::State::TooLarge;
}

std::optional<QString> RegIniFile::readText(const QString& section, const QString& name) const
{
    // A file that cannot be read or parsed is no error: it holds no value,
    // or those that can be made out of it.
    const SettingsFileContents file = ReadSettingsFile(path_);
    if (file.state == SettingsFileContents::State::NotAFile)
        throwBadType(name);
    // Far too large to be settings: not a value of the wrong kind, but a
    // file that is not read at all.
    if (file.state == SettingsFileContents::State::TooLarge)
        throwCannotRead(name, file.fault);
    if (file.state != SettingsFileContents::State::Regular)
        return std::nullopt;
    const std::optional<IniValue> value =
        IniText::Parse(file.bytes).Value(sectionKey(section, name));
    if (!value)
        return std::nullopt;
    switch (value->kind) {
    case IniValue::Kind::Text: {
        // Registry text ends at its first NUL.
        QString text = value->text;
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }
    // A typed value without data reads as empty text, like an empty binary
    // value in the registry.
    case IniValue::Kind::EmptyBytes:
        return QString();
    // A list (unquoted comma) or any typed value with data is not text.
    case IniValue::Kind::Other:
        break;
    }
    throwBadType(name);
}
#endif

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
    WriteStrings(section, {{name, text}});
}

void RegIniFile::WriteStrings(const QString& section, const QList<NamedText>& values)
{
    if (values.isEmpty())
        return;
    const QString& first = values.front().first;
#ifdef Q_OS_WIN
    const std::unique_ptr<QSettings> settings = open();
    if (!settings->isWritable())
        throwCannotSet(first);
    for (const auto& [name, text] : values)
        settings->setValue(sectionKey(section, name), text);
    settings->sync();
    if (settings->status() == QSettings::AccessError)
        throwCannotSet(first);
#else
    // The folder stands for the settings key and is what "creating the key"
    // can fail on; the file itself failing is a value that cannot be set.
    if (const std::optional<FileFault> why = MakeFolders(QFileInfo(path_).absolutePath()))
        throwCannotCreateKey(section, why);
    // Read, changed and replaced by one writer at a time: two windows
    // closing together leave one's values whole, never some of each.
    const SettingsLock lock(path_);
    if (!lock.Held())
        throwCannotSet(first, lock.Fault());
    // The other values are kept, so a file that cannot be read is not
    // replaced either.
    const SettingsFileContents file = ReadSettingsFile(path_);
    if (file.state == SettingsFileContents::State::NotAFile ||
        file.state == SettingsFileContents::State::TooLarge ||
        file.state == SettingsFileContents::State::Unreadable)
        throwCannotSet(first, file.fault);
    IniText ini = IniText::Parse(file.bytes);
    for (const auto& [name, text] : values)
        ini.SetText(sectionKey(section, name), text);
    QByteArray bytes = ini.Serialize();
    // The new text must read back as meant before it replaces anything. A
    // damaged earlier file may hold values that cannot be written back as
    // they read (a stray backslash at its very end, say): those are left
    // out, as long as the values being set survive.
    if (IniText back = IniText::Parse(bytes); !back.SameValues(ini)) {
        ini.KeepOnlySameAs(back);
        bytes = ini.Serialize();
        if (!IniText::Parse(bytes).SameValues(ini))
            throwCannotSet(first);
        for (const auto& [name, text] : values)
            if (!ini.Value(sectionKey(section, name)))
                throwCannotSet(name);
    }
    FileFault why;
    if (!ReplaceSettingsFile(path_, bytes, &why))
        throwCannotSet(first, why);
#endif
}

void RegIniFile::WriteInteger(const QString& section, const QString& name, int value)
{
    WriteString(section, name, QString::number(value));
}

} // namespace glossik
