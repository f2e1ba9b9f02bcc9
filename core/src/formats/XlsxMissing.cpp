// A build without a zip library (Windows: Debian has none for mingw): an
// XLSX workbook is recognised, and reported, not read.

#include "formats/XlsxReader.h"

#include "glossik/Glossary.h"

#include <cerrno>

namespace glossik {

namespace detail {

LoadStatus ReadXlsx(int, EntrySink&, std::string& error)
{
    errno = ENOTSUP;
    error = "this build reads no XLSX workbook (save the sheet as CSV)";
    return LoadStatus::ReadError;
}

} // namespace detail

bool XlsxReadable()
{
    return false;
}

LoadStatus ReadXlsxFile(const std::string&, EntrySink& sink, std::string& error)
{
    return detail::ReadXlsx(-1, sink, error);
}

} // namespace glossik
