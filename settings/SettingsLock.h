#pragma once
// One writer of the settings file at a time, across windows and programs:
// an advisory lock on "glossik.ini.lock" beside the file, held while the
// file is read, changed and replaced. The lock goes with its holder, so a
// window that was killed while holding it blocks no one; the lock file is
// removed by the holder on the way out, and one left behind by a kill is
// simply locked again.

#include "FileFault.h"

#include <QString>

#include <chrono>
#include <optional>

namespace glossik {

class SettingsLock {
public:
    // Waits up to wait for another holder to finish; fault() says why when
    // the lock could not be had.
    explicit SettingsLock(const QString& settingsPath,
                          std::chrono::milliseconds wait = std::chrono::seconds(5));
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::optional<FileFault>& Fault() const { return fault_; }

    static QString LockPath(const QString& settingsPath)
    {
        return settingsPath + QStringLiteral(".lock");
    }

private:
    QByteArray path_;
    long long fd_ = -1; // a descriptor, or a Windows handle
    std::optional<FileFault> fault_;
};

} // namespace glossik
