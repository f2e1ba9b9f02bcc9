/*
 * Finds the user's cache folder and keeps files there for that user alone. CacheFolder names the
 * place from the environment, PrivateFolder makes and checks it, and the other two read a file
 * whole or swap in a new one. Failures of the last three leave their cause in errno.
 */
#include "CacheFiles.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glossik::platform {
namespace {

bool Absolute(const char* path)
{
    return path && path[0] == '/';
}

// Makes each missing folder of path; the last one 0700.
bool MakeFolders(const std::string& path)
{
    // Starts at 1 to skip the leading slash. For /home/a/.cache/glossik it tries /home, /home/a
    // and /home/a/.cache with 0755, then the whole path with 0700, once find gives npos.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        const bool last = slash == std::string::npos;
        // EEXIST also comes back for a plain file of that name, so PrivateFolder still has to look
        // at the last part.
        if (::mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST)
            return false;
        if (last)
            return true;
    }
}

} // namespace

std::string CacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (Absolute(cache))
        return std::string(cache) + "/glossik";
    const char* home = std::getenv("HOME");
    if (Absolute(home))
        return std::string(home) + "/.cache/glossik";
    return {};
}

bool PrivateFolder(const std::string& path, std::string& why)
{
    if (path.empty() || path[0] != '/') {
        why = "no cache folder";
        errno = EINVAL;
        return false;
    }
    if (!MakeFolders(path)) {
        why = "cannot make " + path;
        return false;
    }
    struct stat st {};
    // lstat sees a symbolic link itself, so a link as the last part fails the folder test below.
    if (::lstat(path.c_str(), &st) != 0) {
        why = "cannot look at " + path;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = path + " is not a folder";
        errno = ENOTDIR;
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = path + " belongs to another user";
        errno = EPERM;
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        why = "cannot make " + path + " private";
        return false;
    }
    return true;
}

bool ReadPrivateFile(const std::string& path, std::size_t max, std::string& out)
{
    // O_NOFOLLOW refuses a link as the last part, and O_NONBLOCK keeps the open from waiting on a
    // named pipe without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
               static_cast<std::size_t>(st.st_size) > max)) {
        errno = EINVAL;
        ok = false;
    }
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // Cut short while read: what was there is not what was asked for.
        out.resize(done);
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool ReplacePrivateFile(const std::string& path, std::string_view bytes)
{
    // Made beside the target, so that rename stays within one file system and replaces the old
    // file in one step.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the name never leads to contents still unwritten.
    ok = ok && ::fsync(fd) == 0;
    int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

} // namespace glossik::platform
