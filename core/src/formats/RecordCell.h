#pragma once
// A cell of a table's record: its bytes where they stand (in the file, in a
// workbook's strings) while they are the field as it is, else a copy. So a
// CSV field of a gigabyte, plain or quoted without a doubled quote or a
// break, costs no copy.

#include "formats/FieldText.h"

#include <string>
#include <string_view>

namespace glossik::detail {

class RecordCell {
public:
    void Clear()
    {
        view_ = {};
        copied_ = false;
        copy_.clear();
    }
    std::string_view Text() const { return copied_ ? std::string_view(copy_) : view_; }
    // The next bytes of the field; they are held as a view while they follow
    // the ones before where they stand, and must outlive the record.
    void Append(std::string_view bytes)
    {
        if (!copied_ && (view_.empty() || view_.data() + view_.size() == bytes.data())) {
            view_ =
                view_.empty() ? bytes : std::string_view(view_.data(), view_.size() + bytes.size());
            return;
        }
        Copy();
        copy_.append(bytes);
    }
    // As a hit shows it on one line: breaks and tabs read as blanks; trimmed.
    std::string_view OneLine()
    {
        // Blanks at the ends need no copy to go, only breaks within.
        if (!copied_)
            view_ = Trimmed(view_);
        if (!copied_ && view_.find_first_of("\n\r\t") != std::string_view::npos)
            Copy();
        if (copied_)
            for (char& c : copy_)
                if (c == '\n' || c == '\r' || c == '\t')
                    c = ' ';
        return Trimmed(Text());
    }

private:
    void Copy()
    {
        if (copied_)
            return;
        copy_.assign(view_);
        copied_ = true;
    }

    std::string_view view_;
    std::string copy_;
    bool copied_ = false;
};

} // namespace glossik::detail
