// A build without a zip library (Windows: Debian has none for mingw): an
// XLSX workbook is recognised, and reported, not read.

#include "glossik/Glossary.h"

#include <cerrno>

namespace glossik {

bool XlsxReadable()
{
    return false;
}

LoadStatus ReadXlsxFile(const std::string&, EntrySink&, std::string& error)
{
    errno = ENOTSUP;
    error = "this build reads no XLSX workbook (save the sheet as CSV)";
    return LoadStatus::ReadError;
}

} // namespace glossik
