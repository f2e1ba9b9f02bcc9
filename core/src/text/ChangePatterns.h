#pragma once
// What may start a character that the one form of UTF-8 text changes
// (UnicodeForms.h), as bytes a vector scan can look for: a few byte
// patterns, and with rareLeads every lead byte of the scripts where such
// characters are many. The index looks for them while it reads a chunk
// anyway, so that a search in the one form need not read a chunk without
// any a second time.

#include <cstddef>

namespace glossik::detail {

// Where a change may start: its lead byte and second byte, and for three
// bytes the range of the third (0 for two).
struct BytePattern {
    unsigned char lead, second, lo, hi;
};

struct ChangePatterns {
    static constexpr std::size_t kMax = 6;
    // Lead bytes under which changes are many and Japanese or English text
    // is rare: marks, Greek to Arabic, Indic scripts, Hangul jamo,
    // compatibility ideographs beyond the first plane.
    static constexpr unsigned char kRareFirst = 0xCC, kRareLast = 0xE1, kRareAlso[2] = {0xEA, 0xF0};
    static constexpr bool RareLead(unsigned b)
    {
        return (b >= kRareFirst && b <= kRareLast) || b == kRareAlso[0] || b == kRareAlso[1];
    }

    BytePattern patterns[kMax] = {};
    std::size_t count = 0;
    bool rareLeads = false;

    bool Active() const { return count != 0 || rareLeads; }
};

} // namespace glossik::detail
