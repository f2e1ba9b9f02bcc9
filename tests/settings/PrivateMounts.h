#pragma once
// Full and read-only file systems for tests: a child process with a mount
// namespace of its own mounts a small tmpfs without touching the machine's
// mounts. Linux's alone: on Windows it holds nothing.

#ifndef _WIN32
#include "RegIniFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glossik {

// Runs body in a child process with a mount namespace of its own, so that it
// can mount a small tmpfs over the settings folder without touching the
// machine's mounts. body returns what went wrong, empty when nothing did.
// Returns the child's report, or skips when no namespace can be made.
struct ChildReport {
    bool skipped = false;
    std::string text;
};

inline ChildReport inPrivateMounts(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string report;
        int code = 0;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            report = std::string("no private mount namespace here (needs root): ") +
                     std::strerror(errno);
            code = 77;
        } else {
            try {
                report = body();
            } catch (const ERegistryException& e) {
                report = "unexpected: " + e.message().toStdString();
            }
            code = report.empty() ? 0 : 1;
        }
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return {true, text};
    if (!WIFEXITED(status))
        return {false, "child ended by signal " + std::to_string(WTERMSIG(status))};
    return {false, text};
}

inline std::string mountTmpfs(const QString& where, const char* options)
{
    if (!QDir().mkpath(where))
        return "cannot make " + where.toStdString();
    if (::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, options) != 0)
        return std::string("cannot mount tmpfs: ") + std::strerror(errno);
    return {};
}

inline std::string remountReadOnly(const QString& where)
{
    if (::mount(nullptr, QFile::encodeName(where).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                nullptr) != 0)
        return std::string("cannot remount read-only: ") + std::strerror(errno);
    return {};
}

// Fills the file system at folder up to the last byte.
inline void fill(const QString& folder)
{
    QFile filler(folder + "/filler");
    if (filler.open(QIODevice::WriteOnly)) {
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
}

// Uses up the inodes of a file system made with few of them.
inline void fillInodes(const QString& folder)
{
    for (int i = 0; i < 100; ++i) {
        QFile file(folder + QStringLiteral("/inode%1").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            break;
    }
}

} // namespace glossik
#endif
