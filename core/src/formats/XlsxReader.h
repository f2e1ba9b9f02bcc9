#pragma once
// An XLSX workbook's first worksheet read as a CSV file is: its rows through
// RecordEntries (a header row naming columns or languages, comments), its
// cells' values as the workbook keeps them (shared strings, inline strings,
// a formula's last result; an empty cell empty). The archive is read
// through ZipArchive's bounds, each part streamed through expat; only the
// shared strings are held, and only up to a bound.

#include "glossik/Glossary.h"

#include <cstddef>
#include <string>

namespace glossik::detail {

struct XlsxLimits {
    // The shared strings held for the sheet's cells to refer to: a workbook
    // of terms holds a few MiB; beyond this it is refused with a message.
    static constexpr std::size_t kSharedText = std::size_t{64} << 20;
    static constexpr std::size_t kSharedStrings = std::size_t{4} << 20;
    // One cell's text, one row's, and one token of markup seen whole.
    static constexpr std::size_t kCellText = std::size_t{1} << 20;
    static constexpr std::size_t kRowText = std::size_t{16} << 20;
    static constexpr std::size_t kToken = std::size_t{1} << 20;
    // Excel's own last column, XFD.
    static constexpr std::size_t kColumns = 16384;
};

// Reads the workbook on fd (kept open by the caller) into sink.
LoadStatus ReadXlsx(int fd, EntrySink& sink, std::string& error);

} // namespace glossik::detail
