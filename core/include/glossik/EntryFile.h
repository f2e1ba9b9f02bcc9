#pragma once
// A term file kept open so that a search's hits can be read back from
// their places (HitPlace) when they are shown, instead of being held: a
// million hits then cost a few words each. The file stays the one the
// search read, whatever becomes of its name meanwhile.

#include "glossik/OpenFile.h"
#include "glossik/TermSearch.h"

#include <string>
#include <string_view>

namespace glossik {

class EntryFile {
public:
    explicit EntryFile(detail::FileHandle file) : file_(std::move(file)) {}

    // The entry at place as the search handed it on (the second field with
    // blanks for underscores), its bytes in buffer. False when the bytes
    // there no longer make one entry (the file was changed where it
    // stands) or cannot be read.
    bool Read(HitPlace place, TextEncoding encoding, std::string& buffer, std::string_view& left,
              std::string_view& right) const;

private:
    detail::FileHandle file_;
};

} // namespace glossik
