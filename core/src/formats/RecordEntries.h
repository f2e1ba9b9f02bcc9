#pragma once
// The rows of a table glossary (CSV, a workbook's first sheet) made entries:
// a first row that names its columns (source, target, comments; or English
// and Japanese by name or tag) is a header and picks them; otherwise the
// first two columns are the fields and the rest the comment.

#include "formats/RecordCell.h"
#include "glossik/Glossary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace glossik::detail {

class RecordEntries {
public:
    // The next cell of the record being read, from the first column on; it
    // may be swapped for another (which the reader clears), so that a
    // record is never held cell by cell: a line of a million commas costs
    // one cell, and an entry's field of a gigabyte no copy.
    void Take(RecordCell& cell);
    // The record ends: an entry, or the first record seen as a header when
    // it is one.
    void End(EntrySink& sink);

private:
    static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    void AddComment(RecordCell& cell);
    void TakeHeader(RecordCell& cell);
    void EndHeader();

    std::size_t source_ = 0, target_ = 1;
    std::vector<std::size_t> comments_; // the header's, in column order
    bool header_ = false;
    bool firstRecord_ = true;
    // The record being read: its cells so far, its fields, its comment
    // (kept from record to record, with its memory).
    std::size_t count_ = 0;
    std::size_t nextComment_ = 0; // into comments_
    RecordCell first_, second_;
    std::string comment_;
    // The first record, until it shows whether it is a header.
    bool named_[2] = {false, false};
    bool twice_ = false;                    // one role named again
    std::size_t firstNameless_ = kNoColumn; // its first column that names nothing
};

} // namespace glossik::detail
