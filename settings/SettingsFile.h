#pragma once
// How the settings file itself is read and replaced on a POSIX system.
//
// Only a regular file (or one reached through symbolic links) is ever opened:
// a FIFO, device, socket or folder in its place is reported, never opened, so
// nothing blocks and no device is touched. A replacement is all or nothing:
// the new text goes into a temporary file beside the target, every write
// checked and the file synced, and only then renamed over the target; a
// symbolic link is written through, replacing the file it points to.

#include "FileFault.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace glossik {

// Larger than any settings file; something this big at the settings path is
// not one, and is neither read whole nor replaced.
inline constexpr qint64 kMaxSettingsFileSize = 1 << 20;

struct SettingsFileContents {
    enum class State {
        Absent,    // nothing there (or a folder on the way is missing)
        Regular,   // bytes holds the whole file
        NotAFile,  // a FIFO, device, socket or folder
        TooLarge,  // a regular file, but far too large (or growing past it)
        Unreadable // there, but cannot be read (permissions, a link loop)
    };
    State state = State::Absent;
    QByteArray bytes;
    std::optional<FileFault> fault; // why, for NotAFile, TooLarge and Unreadable
};

SettingsFileContents ReadSettingsFile(const QString& path);

// Replaces the file at path (or at the end of its symbolic links) with bytes;
// returns false, with the earlier file left as it was, when anything fails,
// and says why in *why when given.
// After a replacement, temporary files of earlier replacements that were cut
// short (named like "glossik.ini.AbC123" beside the target, and no longer
// being written) are removed.
// A file made new gets newFileMode (less the umask); one that was there
// keeps its own.
bool ReplaceSettingsFile(const QString& path, const QByteArray& bytes, FileFault* why = nullptr,
                         int newFileMode = 0666);

// Appends line (which ends with its line break) to the regular file at path,
// made when missing with mode 0644 (less the umask), in one synced write;
// a last line without its break gets one first. Says why when it could
// not: then the file is as it was, a write cut short taken back. Something
// other than a regular file there is reported, and never waited on.
std::optional<FileFault> AppendToFile(const QString& path, const QByteArray& line);

// Makes folder and those above it, the ones it makes with mode (less the
// umask); says why when it cannot.
std::optional<FileFault> MakeFolders(const QString& folder, int mode = 0777);

} // namespace glossik
