#pragma once
// Old Mac files end their lines with a CR alone. A line-based form
// (tab-separated) whose first bytes end a line so and none with an LF is
// read with each CR as a line end; any other keeps LF (or CR LF) as its
// line end, a stray CR inside a line staying a field byte.

#include <string_view>

namespace glossik::detail {

constexpr std::size_t kLineEndHead = 4096;

// Whether head, a text's first bytes, shows CR-alone line ends.
inline bool EndsLinesWithCrAlone(std::string_view head)
{
    head = head.substr(0, kLineEndHead);
    const std::size_t cr = head.find('\r');
    return cr != std::string_view::npos && cr + 1 < head.size() &&
           head.find('\n') == std::string_view::npos;
}

} // namespace glossik::detail
