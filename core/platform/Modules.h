#pragma once
// Loading a part of the program that only some requests need (a shared
// object on POSIX, a DLL on Windows) from where the running program lies,
// so that the rest starts without it.

#include <string>

namespace glossik::platform {

// The folder of the running program's own file, without a separator at
// its end; empty when the system does not say.
std::string ProgramFolder();

// Loads the module at path (UTF-8), keeping its names to itself; null with
// what went wrong in problem.
void* LoadModule(const std::string& path, std::string& problem);
// The address of a module's exported function; null with problem set.
void* ModuleFunction(void* module, const char* name, std::string& problem);

} // namespace glossik::platform
