#pragma once
// How a search finds its hits in a chunk that is only indexed: it looks for
// the text (or a prefix search's first byte at a field start) in the raw
// bytes, at the places the index's probe picked out or with memchr, and asks
// the index which entry each occurrence falls in.

#include "glossik/TermSearch.h"
#include "index/ChunkIndex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace glossik::detail {

// The first position in [from, end) that starts a field (its byte before,
// if any, is 0x20 or below) and holds a or b, or any byte when any is set;
// end when there is none. Where a prefix search's text may begin.
std::size_t NextFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                           bool any);

// The first position in [from, end) holding a or b where a field of a
// tab-separated line may start once trimmed (after a tab, a line feed, or
// blanks that follow one), or end. A few other places pass too (after two
// bytes of 0x20 or below): the caller reads the line to know. Lines start
// at 0 and after line feeds.
std::size_t NextTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b);
// The same, where also the byte after the position, before end, is c or e.
std::size_t NextTabFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                              char c, char e);

// The first position in [from, end) where a stands with b after it, or end.
std::size_t NextPair(const char* d, std::size_t from, std::size_t end, char a, char b);

// Calls hit(ordinal, left, right) for each entry, in order, one of whose
// fields starts with a or b (any byte when any is set) and passes
// match(field, second), second telling which of the entry's fields it is.
// Uses the index's probe when it is the FieldStart one for a and b and
// trustProbe is set.
template <class Match, class Hit>
void ScanFieldStarts(const char* d, const ChunkIndex& index, char a, char b, bool any,
                     bool trustProbe, Match&& match, Hit&& hit);

// Calls hit(ordinal, left, right) for each entry, in order, one of whose
// fields holds text at a character boundary. The text has no byte that
// could be a separator or "_". The occurrences are looked for at the
// positions the index's probe picked out when it was built with
// ProbeFor(text, pairAt) and trustProbe is set (the index read the same
// bytes as d), otherwise with memchr on the byte at anchor.
template <class Hit>
void ScanIndexed(const char* d, const ChunkIndex& index, std::string_view text, std::size_t anchor,
                 std::size_t pairAt, TextEncoding encoding, bool trustProbe, Hit&& hit);

// Whether at holds text but for its known bytes from anchor on, which are
// equal already.
inline bool SameAround(const char* at, std::string_view text, std::size_t anchor, std::size_t known)
{
    const std::size_t after = anchor + known;
    return (anchor == 0 || std::memcmp(at, text.data(), anchor) == 0) &&
           (after == text.size() ||
            std::memcmp(at + after, text.data() + after, text.size() - after) == 0);
}

template <class Hit>
void ScanIndexed(const char* d, const ChunkIndex& index, std::string_view text, std::size_t anchor,
                 std::size_t pairAt, TextEncoding encoding, bool trustProbe, Hit&& hit)
{
    const std::size_t n = text.size();
    const std::size_t end = index.Used();
    if (n == 0 || n > end)
        return;
    const bool picked = trustProbe && index.Probed() == ProbeFor(text, pairAt);
    if (picked)
        anchor = pairAt;
    const std::size_t known = std::min<std::size_t>(2, n - anchor);
    const char anchorByte = text[anchor];
    std::size_t from = anchor;
    std::uint64_t delivered = UINT64_MAX;
    while (from < end) {
        std::size_t q;
        if (picked) {
            q = index.NextPicked(from);
            if (q >= end)
                return;
        } else {
            const auto* at =
                static_cast<const char*>(std::memchr(d + from, anchorByte, end - from));
            if (!at)
                return;
            q = static_cast<std::size_t>(at - d);
        }
        const std::size_t p = q - anchor;
        from = q + 1;
        if (p + n > end)
            continue;
        // The probe has matched the bytes at the anchor already: a short
        // text is whole then, and a longer one is compared around them.
        if (picked ? !SameAround(d + p, text, anchor, known)
                   : std::memcmp(d + p, text.data(), n) != 0)
            continue;
        std::uint64_t ordinal;
        ChunkIndex::Span left, right;
        if (!index.EntryAt(p, ordinal, left, right) || ordinal == delivered)
            continue;
        const ChunkIndex::Span& field = p < left.end ? left : right;
        if (p + n > field.end ||
            !IsCharBoundary(encoding, {d + field.begin, field.end - field.begin}, p - field.begin))
            continue;
        delivered = ordinal;
        hit(ordinal, left, right);
        from = std::max(from, right.end + anchor);
    }
}

template <class Match, class Hit>
void ScanFieldStarts(const char* d, const ChunkIndex& index, char a, char b, bool any,
                     bool trustProbe, Match&& match, Hit&& hit)
{
    const std::size_t end = index.Used();
    const bool picked =
        trustProbe && !any && index.Probed() == Probe{Probe::Kind::FieldStart, a, b};
    std::uint64_t delivered = UINT64_MAX;
    for (std::size_t p = 0; (p = picked ? std::min(index.NextPicked(p), end)
                                        : NextFieldStart(d, p, end, a, b, any)) < end;
         ++p) {
        std::uint64_t ordinal;
        ChunkIndex::Span left, right;
        if (!index.EntryAt(p, ordinal, left, right) || ordinal == delivered)
            continue;
        const bool second = p >= left.end;
        if (!match(second ? right : left, second))
            continue;
        delivered = ordinal;
        hit(ordinal, left, right);
        p = std::max(p, right.end);
    }
}

} // namespace glossik::detail
