/*
 * Fills an EntryTable from a glossary, named as a file or given as bytes, by sending each format
 * to its own reader. TBX goes to the TBX reader, plain term lists go through a TermTable that is
 * then handed to the entry table, and the rest goes to the general glossary loader. Only the TBX
 * branches write reason; for other formats it keeps what it held.
 */
#include "glossik/TermIndex.h"

#include "glossik/testing/FormSearches.h"

#include "formats/TbxReader.h"

#include <memory>

namespace glossik {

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
    if (format == GlossaryFormat::Plain) {
        // A term file's entries as its table cuts them (the underscore pass
        // made on the second field), held where they lie.
        auto terms = std::make_unique<TermTable>();
        const LoadStatus status = terms->LoadTermFile(name, encoding);
        // A failed load drops the terms and leaves the table's entries as they were, where the TBX
        // branch has cleared them first.
        if (status == LoadStatus::Loaded)
            table.HoldTerms(std::move(terms));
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
    // Bytes carry no file name to tell a format by, so Detect is read as Plain here.
    if (format == GlossaryFormat::Plain || format == GlossaryFormat::Detect) {
        auto terms = std::make_unique<TermTable>();
        terms->LoadTermBytes(bytes, encoding);
        table.HoldTerms(std::move(terms));
        return LoadStatus::Loaded;
    }
    ParseGlossaryBytes(bytes, format, table, encoding);
    return LoadStatus::Loaded;
}

} // namespace glossik
