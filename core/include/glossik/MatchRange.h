#pragma once
// Where a hit's fields hold the text that made it a hit, for a front end
// that marks it: by the search's own rules (character boundaries, letter
// case in prefix search, characters with several codes, the folds), so that
// what is marked is what was matched, as the file's own characters.

#include "glossik/TermSearch.h"
#include "glossik/TextFolds.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glossik {

struct ByteRange {
    std::size_t begin;
    std::size_t end;
    bool operator==(const ByteRange&) const = default;
};

// What a search matched: its final text (after the regular search's
// fallback, in the file's encoding) and its mode.
struct MatchRule {
    std::string text;
    bool prefix = false;
    TextEncoding encoding = TextEncoding::Cp932;
    TextFolds folds = {}; // the search's: the field is compared folded
};

// The matched ranges of one field of a hit (column 0 the first field, 1 the
// second, as shown, blanks for underscores). Prefix search: the beginning,
// exactly in the first field and letter case ignored in the second, when
// the field is a match. Regular search: every occurrence of the text that
// starts a character, none overlapping. Empty when the field holds none.
std::vector<ByteRange> MatchedRanges(std::string_view field, int column, const MatchRule& rule);

} // namespace glossik
