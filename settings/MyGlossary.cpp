#include "MyGlossary.h"

#include "HomeFolder.h"
#include "SettingsFile.h"
#include "SettingsLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool WriteWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString MyGlossaryPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = HomeFromPasswords();
        if (home.isEmpty())
            return QString();
        data = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/glossik/my-glossary.tsv"));
}

QString TermField(const QString& text)
{
    QString field = text;
    for (QChar& c : field)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return field.trimmed();
}

std::optional<FileFault> AppendTerm(const QString& path, const TermLine& term)
{
    const QString source = TermField(term.source), target = TermField(term.target),
                  comment = TermField(term.comment);
    if (source.isEmpty() || target.isEmpty())
        return std::nullopt;
    if (std::optional<FileFault> fault = MakeFolders(QFileInfo(path).absolutePath()))
        return fault;
    const SettingsLock lock(path);
    if (!lock.Held())
        return lock.Fault();
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that nothing in the file's place can hold the open;
    // read as well, for the last byte.
    const Descriptor fd(::open(
        native.constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return errno == ENXIO || errno == EISDIR ? FileFault{FileFault::Kind::NotAFile, 0, path}
                                                 : FileFault::FromErrno(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return FileFault::FromErrno(path, errno);
    if (!S_ISREG(st.st_mode))
        return FileFault{FileFault::Kind::NotAFile, 0, path};
    QByteArray line;
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
            return FileFault::FromErrno(path, errno ? errno : EIO);
        if (last != '\n')
            line += '\n';
    }
    line += source.toUtf8() + '\t' + target.toUtf8();
    if (!comment.isEmpty())
        line += '\t' + comment.toUtf8();
    line += '\n';
    if (!WriteWhole(fd.get(), line) || ::fsync(fd.get()) != 0) {
        const int error = errno ? errno : EIO;
        // No half line stays behind; what was there before is untouched.
        [[maybe_unused]] const int back = ::ftruncate(fd.get(), st.st_size);
        return FileFault::FromErrno(path, error);
    }
    return std::nullopt;
}

} // namespace glossik
