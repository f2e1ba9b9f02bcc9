#pragma once
// Judging an entry too long to hold: whether it is a hit of each pass of a
// search, from its fields' text handed over in pieces as it streams by. A
// regular search looks at a window of a field at a time, the windows
// overlapping by the longest text so that no occurrence falls between two,
// and a prefix search needs only each field's first bytes. Pass::Scan does
// the matching on each window as on any entry, so the rules cannot drift
// apart.

#include "glossik/TermSearch.h"
#include "match/SearchPass.h"

#include <cstddef>
#include <string>

namespace glossik::detail {

// The passes an entry that is too long to hold is judged by.
struct Judges {
    const Pass* passes = nullptr; // an array of count
    int count = 0;
    bool prefix = false;
};

class LongJudge {
public:
    explicit LongJudge(const Judges& judges);

    void Append(int field, const char* text, std::size_t n);
    void EndField(int field);
    // Bit k set when pass k hits the entry; once both fields have ended.
    unsigned Hits();

private:
    struct Field {
        std::string head;   // the first bytes, for a prefix search
        std::string window; // starts on a character
        std::size_t blanked = 0;
    };

    void Look(int field, bool last);
    bool SameAsBefore(int k) const;

    Judges judges_;
    TextEncoding encoding_;
    std::size_t longest_ = 0;
    Field fields_[2];
    unsigned hits_ = 0;
};

} // namespace glossik::detail
