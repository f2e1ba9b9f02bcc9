/*
 * Finds the window's library from the running program's own path and loads it on demand, trying
 * two places in order and gathering the loader's messages from the tries that fail.
 */
#include "platform/WindowLoad.h"

#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace glossik::ui {
namespace {

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (size <= 0)
        return ".";
    // readlink adds no terminating null; its result is the length.
    path.resize(static_cast<size_t>(size));
    return path.substr(0, path.rfind('/'));
}

} // namespace

// Beside the program in the build folder; in libexec/glossik beside bin/ when installed.
RunWindowEntry LoadWindow(QString* why)
{
    const std::string folder = ProgramFolder();
    std::string errors;
    for (const std::string& candidate :
         {folder + "/" + kWindowLibrary, folder + "/../libexec/glossik/" + kWindowLibrary}) {
        if (::access(candidate.c_str(), R_OK) != 0)
            continue;
        // RTLD_NOW binds every function here, so an unresolved one fails this load and not a later
        // call.
        void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            errors += ::dlerror();
            continue;
        }
        // The library stays open, as the entry returned points into it.
        if (void* entry = ::dlsym(library, kRunWindowSymbol))
            return reinterpret_cast<RunWindowEntry>(entry);
        errors += ::dlerror();
    }
    *why = QStringLiteral("cannot load the window (%1): %2")
               .arg(QString::fromLatin1(kWindowLibrary), QString::fromLocal8Bit(errors.c_str()));
    return nullptr;
}

} // namespace glossik::ui
