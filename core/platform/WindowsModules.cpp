/*
 * Finds the program's folder and loads DLLs and their functions through Win32 calls. Paths are
 * UTF-8 outside and UTF-16 inside, and a failed load or lookup puts the system's own message in
 * problem.
 */
#include "Modules.h"

#include "WindowsText.h"

#include <string>

#include <windows.h>

namespace glossik::platform {
namespace {

std::string SystemMessage(unsigned long error)
{
    // The system allocates the buffer and stores its address here, so the text is copied into
    // message before LocalFree releases it. Inserts such as %1 are left alone, as no arguments are
    // passed for them.
    wchar_t* text = nullptr;
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = size && text ? std::wstring(text, size) : std::wstring();
    if (text)
        ::LocalFree(text);
    // System messages end with a line break, which would split the caller's line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(error) : Narrow(message);
}

} // namespace

std::string ProgramFolder()
{
    std::wstring path(32768, L'\0');
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut off and the buffer's size returned, so a size of 32768 is a
    // failure too.
    if (size == 0 || size >= path.size())
        return std::string();
    path.resize(size);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : Narrow(path.substr(0, slash));
}

void* LoadModule(const std::string& path, std::string& problem)
{
    // LoadLibrary takes only backslashes as separators.
    std::wstring wide = Wide(path);
    if (wide.empty()) {
        problem = "the name is not UTF-8";
        return nullptr;
    }
    // The search flags below need a full path with backslashes: "C:/tool/a.dll" becomes
    // "C:\tool\a.dll", while a relative path fails to load.
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // Its own dependencies are looked for beside it, not in the working folder.
    HMODULE module = ::LoadLibraryExW(
        wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // GetLastError has to be read before another system call can replace its value.
    if (!module)
        problem = SystemMessage(::GetLastError());
    return module;
}

void* ModuleFunction(void* module, const char* name, std::string& problem)
{
    FARPROC function = ::GetProcAddress(static_cast<HMODULE>(module), name);
    if (!function)
        problem = SystemMessage(::GetLastError());
    return reinterpret_cast<void*>(function);
}

} // namespace glossik::platform
