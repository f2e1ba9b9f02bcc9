// The matched ranges of a hit's field, by the rules the passes match with
// (SearchPass.h): a code page 932 text with a character under several codes
// is compared with every such character under one code, on a copy of the
// same length; a UTF-8 text with a character of several forms on the
// field's copy in the one form (UnicodeForms.h), and with a fold on, on the
// field's folded copy (Folding.h), mapped back to the file's bytes.

#include "glossik/MatchRange.h"

#include "text/Folding.h"
#include "text/TextRules.h"
#include "text/UnicodeForms.h"

namespace glossik {
namespace {

bool NeedsCanonical(const std::string& text, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 && cp932::HoldsTwin(text) &&
           cp932::IsCharBoundary(text, text.size());
}

std::vector<ByteRange> Find(std::string_view field, int column, const std::string& text,
                            bool prefix, TextEncoding encoding)
{
    std::vector<ByteRange> ranges;
    const std::size_t n = text.size();
    if (n == 0 || field.size() < n)
        return ranges;
    if (prefix) {
        const std::string_view start = field.substr(0, n);
        const bool match =
            column == 0 ? start == text
                        : detail::Lowered(start, encoding) == detail::Lowered(text, encoding);
        if (match)
            ranges.push_back({0, n});
        return ranges;
    }
    for (std::size_t at = field.find(text); at != std::string_view::npos;) {
        if (IsCharBoundary(encoding, field, at)) {
            ranges.push_back({at, at + n});
            at = field.find(text, at + n);
        } else {
            at = field.find(text, at + 1);
        }
    }
    return ranges;
}

} // namespace

std::vector<ByteRange> MatchedRanges(std::string_view field, int column, const MatchRule& rule)
{
    if (rule.text.empty())
        return {};
    if (rule.folds.Any()) {
        const std::string text = detail::folding::Folded(rule.text, rule.encoding, rule.folds);
        detail::folding::FoldedCopy copy;
        copy.Make(field, rule.encoding, rule.folds);
        std::vector<ByteRange> ranges = Find(copy.Text(), column, text, rule.prefix, rule.encoding);
        for (ByteRange& range : ranges)
            range = {copy.ToFile(range.begin), copy.ToFile(range.end)};
        return ranges;
    }
    if (NeedsCanonical(rule.text, rule.encoding)) {
        std::string text = rule.text;
        cp932::CanonicalInPlace(text.data(), text.size());
        std::string copy(field);
        cp932::CanonicalInPlace(copy.data(), copy.size());
        return Find(copy, column, text, rule.prefix, rule.encoding);
    }
    if (rule.encoding == TextEncoding::Utf8) {
        const std::string text = detail::forms::Canonical(rule.text);
        detail::forms::CanonicalCopy copy;
        if (detail::forms::HoldsVariant(text) && copy.Make(field)) {
            std::vector<ByteRange> ranges =
                Find(copy.Text(), column, text, rule.prefix, rule.encoding);
            for (ByteRange& range : ranges)
                range = {copy.ToFile(range.begin), copy.ToFile(range.end)};
            return ranges;
        }
    }
    return Find(field, column, rule.text, rule.prefix, rule.encoding);
}

} // namespace glossik
