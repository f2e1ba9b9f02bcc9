#include "CacheFiles.h"

#include <cerrno>

namespace glossik::platform {

// No cache is kept on Windows yet: the companion builds the index at each
// look-up, as it did before there was one.
std::string CacheFolder()
{
    return {};
}

bool PrivateFolder(const std::string&, std::string& why)
{
    why = "no cache on this system";
    errno = ENOSYS;
    return false;
}

bool ReadPrivateFile(const std::string&, std::size_t, std::string&)
{
    errno = ENOSYS;
    return false;
}

bool ReplacePrivateFile(const std::string&, std::string_view)
{
    errno = ENOSYS;
    return false;
}

} // namespace glossik::platform
