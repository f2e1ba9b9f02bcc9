#pragma once
// Why the settings file or its folder could not be read or written, kept
// with the path it happened on, so that the message the user reads names
// the real cause (a full disk, a read-only file system, a FIFO in the
// file's place) rather than only that the value was not stored.

#include <QString>

namespace glossik {

struct FileFault {
    enum class Kind {
        System,   // a call failed with error
        NotAFile, // a FIFO, device, socket or folder where a file belongs
        TooLarge, // over kMaxSettingsFileSize
        Busy      // another window held the lock for too long
    };
    Kind kind = Kind::System;
    int error = 0; // errno, for System
    QString path;

    static FileFault FromErrno(const QString& path, int error)
    {
        return {Kind::System, error, path};
    }
};

// "PATH: REASON", the reason in the window's language.
QString FaultText(const FileFault& fault);

} // namespace glossik
