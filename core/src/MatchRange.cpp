// The matched ranges of a hit's field, by the rules the passes match with
// (SearchPass.h): a text with a character under several codes is compared
// with every such character under one code, on a copy of the same length.

#include "glossik/MatchRange.h"

#include "TextRules.h"

namespace glossik {
namespace {

bool NeedsCanonical(const std::string& text, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 && cp932::HoldsTwin(text) &&
           cp932::IsCharBoundary(text, text.size());
}

} // namespace

std::vector<ByteRange> MatchedRanges(std::string_view field, int column, const MatchRule& rule)
{
    std::vector<ByteRange> ranges;
    const std::size_t n = rule.text.size();
    if (n == 0 || field.size() < n)
        return ranges;
    std::string text = rule.text;
    std::string fieldCopy;
    if (NeedsCanonical(text, rule.encoding)) {
        cp932::CanonicalInPlace(text.data(), text.size());
        fieldCopy.assign(field);
        cp932::CanonicalInPlace(fieldCopy.data(), fieldCopy.size());
        field = fieldCopy;
    }
    if (rule.prefix) {
        const std::string_view start = field.substr(0, n);
        const bool match = column == 0 ? start == text
                                       : detail::Lowered(start, rule.encoding) ==
                                             detail::Lowered(text, rule.encoding);
        if (match)
            ranges.push_back({0, n});
        return ranges;
    }
    for (std::size_t at = field.find(text); at != std::string_view::npos;) {
        if (IsCharBoundary(rule.encoding, field, at)) {
            ranges.push_back({at, at + n});
            at = field.find(text, at + n);
        } else {
            at = field.find(text, at + 1);
        }
    }
    return ranges;
}

} // namespace glossik
