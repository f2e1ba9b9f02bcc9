#include "LibraryLoad.h"

#include "WindowsText.h"

#include <windows.h>

namespace glossik::platform {

void* OpenLibrary(const char* name, std::string& error)
{
    const std::wstring wide = Wide(name);
    HMODULE library = wide.empty() ? nullptr : ::LoadLibraryW(wide.c_str());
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
