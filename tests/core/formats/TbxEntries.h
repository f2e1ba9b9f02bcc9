/*
 * Reads a TBX text from memory into a fresh table and flattens each entry to one line. An
 * unexpected status fails the calling test with the reader's reason, yet whatever the table holds
 * is still returned.
 */
#pragma once
// A TBX text's entries as "FIRST|SECOND|COMMENT" lines (no "|COMMENT" for
// none), for the TBX tests to compare.

#include "formats/TbxReader.h"
#include "glossik/Glossary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glossik::test {

inline std::vector<std::string> Entries(const std::string& xml, const TbxOptions& languages = {},
                                        LoadStatus expected = LoadStatus::Loaded,
                                        std::string* reason = nullptr)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    std::string error;
    EXPECT_EQ(ReadTbxBytes(xml, languages, table, error), expected) << error;
    // Handed out on success too, so a caller's old text is overwritten.
    if (reason)
        *reason = error;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        std::string line = std::string(table.First(i)) + "|" + std::string(table.Second(i));
        if (!table.Comment(i).empty())
            line += "|" + std::string(table.Comment(i));
        out.push_back(line);
    }
    return out;
}

} // namespace glossik::test
