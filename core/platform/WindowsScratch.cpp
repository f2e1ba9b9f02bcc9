/*
 * Opens scratch streams in the temporary folder and empties files by descriptor. OpenScratchStream
 * wraps a system handle in a descriptor and that in a FILE; each layer takes over the one beneath,
 * so a failure closes only the outermost layer reached. Failures come back as a null stream or
 * false, with errno set.
 */
#include "Scratch.h"

#include "WindowsText.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace glossik::platform {
namespace {

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
    // On success n is the length without the final null. A larger n is the size the buffer would
    // have needed, so the path is not read then.
    return n > 0 && n <= MAX_PATH ? std::wstring(path, n) : std::wstring(L".\\");
}

} // namespace

std::string ScratchFolder()
{
    std::string folder = Narrow(TempFolder());
    if (folder.size() > 1 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::FILE* OpenScratchStream()
{
    // Named, shared with no one, and deleted by the system when its last
    // handle closes, which the end of the process does too.
    const std::wstring folder = TempFolder();
    static unsigned serial = 0;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring name = folder + L"glossik-search-" +
                                  std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++serial) + L".tmp";
        h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a name already taken is worth another try with the next serial; any other error
        // would meet each new name too.
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "w+b");
    if (!file) {
        // _close may overwrite errno, so the error of _fdopen is kept across it.
        const int error = errno;
        ::_close(fd);
        errno = error;
    }
    return file;
}

bool TruncateFile(int fd)
{
    const errno_t error = ::_chsize_s(fd, 0);
    if (error != 0)
        errno = error;
    return error == 0;
}

} // namespace glossik::platform
