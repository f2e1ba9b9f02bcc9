#include "glossik/TermIndex.h"

#include "glossik/testing/FormSearches.h"

namespace glossik {
namespace {

// A term file's entries as its table cuts them (the underscore pass made
// on the second field).
void CopyTerms(const TermTable& terms, EntryTable& table)
{
    // Counting reads the text, which decides its encoding.
    const int32_t count = terms.EntryCount();
    table.Clear(terms.Encoding());
    table.Reserve(static_cast<std::size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i)
        table.Add(terms.LeftFields(i), terms.RightFields(i), {});
}

} // namespace

LoadStatus ReadGlossaryEntries(const std::string& name, GlossaryFormat format, EntryTable& table,
                               FileEncoding encoding, const TbxOptions& tbx, std::string* reason)
{
    if (format == GlossaryFormat::Detect)
        format = FormatOfFile(name);
    if (format == GlossaryFormat::Tbx) {
        table.Clear(TextEncoding::Utf8);
        std::string error;
        const LoadStatus status = ReadTbxFile(name, tbx, table, error);
        if (reason)
            *reason = error;
        return status;
    }
    if (format == GlossaryFormat::Xlsx) {
        table.Clear(TextEncoding::Utf8);
        std::string error;
        const LoadStatus status = ReadXlsxFile(name, table, error);
        if (reason)
            *reason = error;
        return status;
    }
    if (format == GlossaryFormat::Plain) {
        TermTable terms;
        const LoadStatus status = terms.LoadTermFile(name, encoding);
        if (status == LoadStatus::Loaded)
            CopyTerms(terms, table);
        return status;
    }
    return LoadGlossaryFile(name, format, table, encoding);
}

LoadStatus ReadGlossaryEntryBytes(std::string_view bytes, GlossaryFormat format, EntryTable& table,
                                  FileEncoding encoding, const TbxOptions& tbx, std::string* reason)
{
    if (format == GlossaryFormat::Tbx) {
        table.Clear(TextEncoding::Utf8);
        std::string error;
        const LoadStatus status = ReadTbxBytes(bytes, tbx, table, error);
        if (reason)
            *reason = error;
        return status;
    }
    if (format == GlossaryFormat::Xlsx) {
        if (reason)
            *reason = "an XLSX workbook is read from its file, not from standard input";
        return LoadStatus::ReadError;
    }
    if (format == GlossaryFormat::Plain || format == GlossaryFormat::Detect) {
        TermTable terms;
        terms.LoadTermBytes(bytes, encoding);
        CopyTerms(terms, table);
        return LoadStatus::Loaded;
    }
    ParseGlossaryBytes(bytes, format, table, encoding);
    return LoadStatus::Loaded;
}

} // namespace glossik
