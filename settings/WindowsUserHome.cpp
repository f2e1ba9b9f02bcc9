#include "HomeFolder.h"

#include <QDir>

namespace glossik {

// Windows keeps no password database; the user's profile folder, which Qt
// takes from the system rather than from HOME, is the home.
QString HomeFromPasswords()
{
    return QDir::homePath();
}

} // namespace glossik
