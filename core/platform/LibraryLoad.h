#pragma once
// A shared library loaded when it is first needed rather than at start-up:
// every library linked is loaded and relocated by every run, and the
// companion starts for every look-up.

#include <string>

namespace glossik::platform {

// The library of that file name, found as the system's loader finds linked
// ones; null with error set when it cannot be loaded. It stays loaded.
void* OpenLibrary(const char* name, std::string& error);
// What the library names so (a function's address); null when it has none.
void* LibrarySymbol(void* library, const char* name);

// A function of the library into function, of the type the library's
// header declares; false, with error set, when it has none of that name.
template <typename Function>
bool BindFunction(void* library, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(LibrarySymbol(library, name));
    if (!function)
        error = std::string("the library has no ") + name;
    return function != nullptr;
}

} // namespace glossik::platform
