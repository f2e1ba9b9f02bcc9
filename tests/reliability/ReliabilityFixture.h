#pragma once
// What the reliability tests share: the window's own status texts, a way to
// run a piece of a test as another user or under other limits in a forked
// child, and snapshots of folders to see what a run has written.

#include "../ui/WindowFixture.h"
#include "window/FormLook.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>

// Failures show texts readably: UTF-8, with control characters and U+FFFD
// spelled out.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"';
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::ReplacementCharacter)
            *os << "\\u" << QString::number(c.unicode(), 16).rightJustified(4, '0').toStdString();
        else
            *os << QString(c).toStdString();
    }
    *os << '"';
}

inline void PrintTo(const QPoint& point, std::ostream* os)
{
    *os << '(' << point.x() << ", " << point.y() << ')';
}

namespace glossik::ui::test {

inline const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");
inline const QString kNotFound = QStringLiteral("見つかりませんでした。　別条件で検索して下さい。");

inline QString FoundText(int hits)
{
    return QString::number(hits) + QStringLiteral("件検索されました。");
}

// The message names the full path tried; with nothing at all in the default
// file's place, the window points to the open button instead.
inline QString CannotOpenText(const QString& name)
{
    const QFileInfo file(name);
    if (name == QStringLiteral("word.txt") && !file.exists() && !file.isSymLink())
        return kNoGlossary;
    return QStringLiteral("用語ファイル「%1」を開けませんでした。").arg(file.absoluteFilePath());
}

// Everything that can be seen of one folder entry without reading its
// access time, which a mere read may change.
struct EntryState {
    bool folder = false;
    qint64 size = 0;
    qint64 modified = 0; // ns
    qint64 changed = 0;  // ns: inode change, any write or chmod moves it
    QByteArray digest;

    bool operator==(const EntryState&) const = default;
};

using FolderSnapshot = std::map<QString, EntryState>;

class ReliabilityFixture : public WindowFixture {
protected:
    // Every entry below root, hidden ones included, keyed by the path under
    // label (so several folders fit in one snapshot).
    // The root itself counts too: a file made and removed again still moves
    // its folder's times.
    static void AddToSnapshot(FolderSnapshot& snapshot, const QString& label, const QString& root)
    {
        QStringList paths{root};
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            EntryState entry;
            entry.folder = S_ISDIR(st.st_mode);
            entry.size = st.st_size;
            entry.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            entry.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
            if (S_ISREG(st.st_mode)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) {
                    QCryptographicHash hash(QCryptographicHash::Sha256);
                    hash.addData(&file);
                    entry.digest = hash.result();
                }
            }
            snapshot[label + (path == root ? QString() : QDir(root).relativeFilePath(path))] =
                entry;
        }
    }

    // Runs work in a forked copy of this process and returns what it
    // returned. The child leaves with _exit, so nothing of the parent's (the
    // window, the temporary folders) is torn down twice; its own failures
    // show only through the text it hands back. A child still busy after
    // timeoutMs is killed.
    static std::string RunInChild(const std::function<std::string()>& work, int timeoutMs = 60000)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return "<no pipe>";
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid < 0)
            return "<no fork>";
        if (pid == 0) {
            ::close(pipeEnds[0]);
            const std::string out = work();
            std::size_t done = 0;
            while (done < out.size()) {
                const ssize_t n = ::write(pipeEnds[1], out.data() + done, out.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string out;
        QElapsedTimer clock;
        clock.start();
        bool timedOut = false;
        for (;;) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            const int left = std::max(0, timeoutMs - static_cast<int>(clock.elapsed()));
            if (::poll(&ready, 1, left) <= 0) {
                timedOut = true;
                ::kill(pid, SIGKILL);
                break;
            }
            char chunk[4096];
            const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            out.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (timedOut)
            out += "<child still busy after " + std::to_string(timeoutMs) + " ms>";
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            out += "<child ended abnormally>";
        return out;
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
};

} // namespace glossik::ui::test
