#include "Modules.h"

#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace glossik::platform {

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size())
        return std::string();
    path.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void* LoadModule(const std::string& path, std::string& problem)
{
    // Bound as called: binding all of a large library's dependencies (Qt
    // and ICU) at once would cost more than the read of a small glossary.
    // Local, so that its names never meet the program's.
    void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        problem = error ? error : "cannot load " + path;
    }
    return module;
}

void* ModuleFunction(void* module, const char* name, std::string& problem)
{
    ::dlerror();
    void* function = ::dlsym(module, name);
    if (!function) {
        const char* error = ::dlerror();
        problem = error ? error : std::string("no function ") + name;
    }
    return function;
}

} // namespace glossik::platform
