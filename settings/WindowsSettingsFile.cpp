#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace glossik {

namespace {

// What QFile says went wrong, as the errno the messages are chosen by.
int ErrorOf(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return EACCES;
    case QFileDevice::ResourceError:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

// Windows has no FIFOs or devices at a file's path that opening could
// block on, so Qt's own file classes do: QSaveFile writes beside the
// target and renames over it, all or nothing.
SettingsFileContents ReadSettingsFile(const QString& path)
{
    using State = SettingsFileContents::State;
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return {State::NotAFile, {}, FileFault{FileFault::Kind::NotAFile, 0, path}};
    if (info.size() > kMaxSettingsFileSize)
        return {State::TooLarge, {}, FileFault{FileFault::Kind::TooLarge, 0, path}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {State::Unreadable, {}, FileFault::FromErrno(path, ErrorOf(file))};
    QByteArray bytes = file.read(kMaxSettingsFileSize + 1);
    if (bytes.size() > kMaxSettingsFileSize)
        return {State::TooLarge, {}, FileFault{FileFault::Kind::TooLarge, 0, path}};
    return {State::Regular, bytes, std::nullopt};
}

bool ReplaceSettingsFile(const QString& path, const QByteArray& bytes, FileFault* why, int)
{
    const auto fail = [why](FileFault fault) {
        if (why)
            *why = std::move(fault);
        return false;
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail({FileFault::Kind::NotAFile, 0, path});
    if (info.exists() && info.size() > kMaxSettingsFileSize)
        return fail({FileFault::Kind::TooLarge, 0, path});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(FileFault::FromErrno(path, ErrorOf(file)));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(FileFault::FromErrno(path, ErrorOf(file)));
    return true;
}

std::optional<FileFault> AppendToFile(const QString& path, const QByteArray& line)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return FileFault{FileFault::Kind::NotAFile, 0, path};
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return FileFault::FromErrno(path, ErrorOf(file));
    const qint64 size = file.size();
    QByteArray bytes;
    if (size > 0) {
        char last = '\n';
        if (!file.seek(size - 1) || !file.getChar(&last))
            return FileFault::FromErrno(path, ErrorOf(file));
        if (last != '\n')
            bytes += '\n';
    }
    bytes += line;
    if (!file.seek(size) || file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = ErrorOf(file);
        // No half line stays behind; what was there before is untouched.
        file.resize(size);
        return FileFault::FromErrno(path, error);
    }
    return std::nullopt;
}

std::optional<FileFault> MakeFolders(const QString& folder, int)
{
    // Each folder on the way, from the top, so that the one that fails is
    // the one named.
    const QString clean = QDir::cleanPath(folder);
    for (qsizetype end = clean.indexOf(u'/', 1);; end = clean.indexOf(u'/', end + 1)) {
        const QString part = end < 0 ? clean : clean.first(end);
        const QFileInfo info(part);
        if (part.endsWith(u':')) {
            // A drive, "C:"
        } else if (!info.exists()) {
            if (!QDir().mkdir(part))
                return FileFault::FromErrno(part, EACCES);
        } else if (!info.isDir()) {
            return FileFault::FromErrno(part, ENOTDIR);
        }
        if (end < 0)
            return std::nullopt;
    }
}

} // namespace glossik
