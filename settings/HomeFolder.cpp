#include "HomeFolder.h"

#include <QDir>
#include <QFile>

namespace glossik {

QString WithHomeFromPasswords(const QString& path)
{
    if (!qEnvironmentVariableIsEmpty("HOME") ||
        qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(u'/'))
        return path;
    // Where Qt puts the configuration folder without a home: "/.config".
    const QString derived = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config")) + u'/';
    const QString cleaned = QDir::cleanPath(path);
    const QString home = HomeFromPasswords();
    // derived ends in '/', so "/.configs/a" does not count as lying under "/.config".
    if (home.isEmpty() || !cleaned.startsWith(derived))
        return path;
    // With home "/home/u", "/.config/a/b.ini" becomes "/home/u/.config/a/b.ini".
    return QDir::cleanPath(home + QStringLiteral("/.config/") + cleaned.mid(derived.size()));
}

QString XdgFolder(const char* variable, const QString& underHome)
{
    const QString named = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(named))
        return QDir::cleanPath(named);
#ifdef Q_OS_WIN
    // HOME, when set at all, is a POSIX shell's (wine passes the host's on):
    // the profile folder is the home.
    QString home;
#else
    QString home = qEnvironmentVariable("HOME");
#endif
    if (home.isEmpty())
        home = HomeFromPasswords();
    return home.isEmpty() ? QString() : QDir::cleanPath(home + underHome);
}

} // namespace glossik
