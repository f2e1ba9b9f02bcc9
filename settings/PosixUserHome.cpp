/*
 * Looks up the effective user's home folder in the password database, empty when none is named.
 */
#include "HomeFolder.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace glossik {

QString HomeFromPasswords()
{
    // Gives -1 when there is no fixed limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

} // namespace glossik
