#include "LibraryLoad.h"

#include <dlfcn.h>

namespace glossik::platform {

void* OpenLibrary(const char* name, std::string& error)
{
    // Its symbols kept to itself: nothing of ours binds to them by name.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        error = why ? why : std::string(name) + ": cannot be loaded";
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name)
{
    return ::dlsym(library, name);
}

} // namespace glossik::platform
