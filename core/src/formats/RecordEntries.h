#pragma once
// The rows of a table glossary (CSV, a workbook's first sheet) made entries:
// a first row that names its columns (source, target, comments; or English
// and Japanese by name or tag) is a header and picks them; otherwise the
// first two columns are the fields and the rest the comment.

#include "glossik/Glossary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace glossik::detail {

class RecordEntries {
public:
    // One record: its first count cells (changed in place: breaks and tabs
    // become blanks), the first record seen as a header when it is one.
    void Take(std::vector<std::string>& cells, std::size_t count, EntrySink& sink);

private:
    static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    std::size_t source_ = 0, target_ = 1;
    std::vector<std::size_t> comments_;
    bool header_ = false;
    bool firstRecord_ = true;
    std::string comment_; // kept from record to record, with its memory
};

} // namespace glossik::detail
