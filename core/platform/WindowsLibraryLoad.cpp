#include "LibraryLoad.h"

#include "WindowsText.h"

#include <windows.h>

namespace glossik::platform {

void* OpenLibrary(const char* name, std::string& error)
{
    const std::wstring wide = Wide(name);
    // From the program's own folder or the system's only: never the
    // working folder or PATH, where another user may have put a library.
    HMODULE library =
        wide.empty()
            ? nullptr
            : ::LoadLibraryExW(wide.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        error = std::string(name) + ": cannot be loaded (error " +
                std::to_string(::GetLastError()) + ")";
    return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace glossik::platform
