#pragma once
// One line of a tab-separated glossary read as an entry, shared by the
// reader that takes every line and the search that reads only the lines the
// text turns up in.

#include <string_view>

namespace glossik::detail {

struct TabFields {
    std::string_view first, second, comment;
};

// The entry the line (without its line feed) holds: false for a "#" line and
// for a line without two fields or without a first. A field's text ends at
// a zero byte.
bool ReadTabLine(std::string_view line, TabFields& fields);

} // namespace glossik::detail
