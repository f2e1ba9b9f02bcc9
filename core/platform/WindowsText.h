#pragma once
// UTF-8 (the core's file names and texts) to and from UTF-16 (Windows' own
// calls), and Windows' times and errors in the terms the core uses.

#include <cstdint>
#include <string>
#include <string_view>

namespace glossik::platform {

// Empty, with errno EILSEQ, for bytes that are not UTF-8.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
// A FILETIME's two halves as nanoseconds since 1970.
std::int64_t UnixNanoseconds(std::uint32_t low, std::uint32_t high);
// The errno closest to a system error code (GetLastError).
int ErrnoOf(unsigned long error);
// Sets errno from GetLastError.
void SetErrnoFromSystem();

} // namespace glossik::platform
