#include "HomeFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace glossik {

QString HomeFromPasswords()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

QString WithHomeFromPasswords(const QString& path)
{
    if (!qEnvironmentVariableIsEmpty("HOME") ||
        qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(u'/'))
        return path;
    // Where Qt puts the configuration folder without a home: "/.config".
    const QString derived = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config")) + u'/';
    const QString cleaned = QDir::cleanPath(path);
    const QString home = HomeFromPasswords();
    if (home.isEmpty() || !cleaned.startsWith(derived))
        return path;
    return QDir::cleanPath(home + QStringLiteral("/.config/") + cleaned.mid(derived.size()));
}

QString XdgFolder(const char* variable, const QString& underHome)
{
    const QString named = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(named))
        return QDir::cleanPath(named);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = HomeFromPasswords();
    return home.isEmpty() ? QString() : QDir::cleanPath(home + underHome);
}

} // namespace glossik
