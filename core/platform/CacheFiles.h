#pragma once
// What the companion's cache of term indexes asks of the operating system:
// a folder of this user's alone, files in it read only when they are this
// user's own regular files, and written whole or not at all. Errors come
// back as false with errno set.

#include <cstddef>
#include <string>
#include <string_view>

namespace glossik::platform {

// $XDG_CACHE_HOME/glossik, else ~/.cache/glossik (each only when an
// absolute path); empty when neither can be told, and on a system where no
// cache is kept.
std::string CacheFolder();

// Makes the folder, and its parents, when missing, the folder itself 0700.
// False, with why, when what is there is not a folder of this user's (a
// link, a file, another user's); a folder of this user's that others may
// enter is made 0700.
bool PrivateFolder(const std::string& path, std::string& why);

// The whole of the file at path when it is a regular file of this user's,
// of at most max bytes; links are not followed.
bool ReadPrivateFile(const std::string& path, std::size_t max, std::string& out);

// Writes bytes to a new file beside path (0600, synced) and renames it over
// path: path then holds the old bytes or the new ones whole, never a part.
bool ReplacePrivateFile(const std::string& path, std::string_view bytes);

} // namespace glossik::platform
