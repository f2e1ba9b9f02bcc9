#pragma once
// A light index of a run of term file bytes that lets a regular search skip
// the parse: for each 64-byte block, which bytes end fields and how many
// fields started before it. Built only for plain text (separators, and CR
// only before LF); anything else goes to the full parser. A search then
// looks for the text in the raw bytes and works out, only for the
// occurrences, which field and entry they fall in.

#include "TermParser.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace glossik::detail {

class ChunkIndex {
public:
    // Indexes d[0, size), which starts at an entry. False when the bytes need
    // the full parser: a zero or other control byte, a CR that is not before
    // LF, or no separator at all while more may follow.
    bool Build(const char* d, std::size_t size, bool atEnd);

    // Forgets the bytes and gives back the index's memory.
    void Release();
    std::size_t ReservedBytes() const
    {
        return (masks_.capacity() + before_.capacity()) * sizeof(std::uint64_t);
    }

    // Where the entries wholly inside the bytes end, as ParseEntries returns.
    std::size_t Used() const { return used_; }
    // Entries in [0, Used()), a lone first field at the very end included.
    std::uint64_t EntryCount() const { return (fields_ + 1) / 2; }

    struct Span {
        std::size_t begin, end;
    };
    // The entry whose field holds position p, if p lies in a field.
    bool EntryAt(std::size_t p, std::uint64_t& ordinal, Span& left, Span& right) const;

private:
    bool Special(std::size_t p) const { return (masks_[p / 64] >> (p % 64)) & 1; }
    std::uint64_t StartsUpTo(std::size_t p) const; // field starts at positions <= p
    std::size_t FieldBegin(std::size_t p) const;   // p in a field
    std::size_t FieldEnd(std::size_t p) const;
    std::size_t NextField(std::size_t from) const; // first field byte at or after from
    std::size_t PreviousFieldEnd(std::size_t before) const;

    const char* d_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
    std::uint64_t fields_ = 0;          // complete fields in [0, used_)
    std::vector<std::uint64_t> masks_;  // bit set: the byte ends a field or is a separator
    std::vector<std::uint64_t> before_; // field starts before each block
};

// Tests run the index's portable scan too where the vector one would serve.
void UsePortableIndexScan(bool portable);

// The first position in [from, end) that starts a field (its byte before,
// if any, is 0x20 or below) and holds a or b, or any byte when any is set;
// end when there is none. Where a prefix search's text may begin.
std::size_t NextFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                           bool any);

// Calls hit(ordinal, left, right) for each entry, in order, one of whose
// fields starts with a or b (any byte when any is set) and passes
// match(field, second), second telling which of the entry's fields it is.
template <class Match, class Hit>
void ScanFieldStarts(const char* d, const ChunkIndex& index, char a, char b, bool any,
                     Match&& match, Hit&& hit);

// Calls hit(ordinal, left, right) for each entry, in order, one of whose
// fields holds text at a character boundary. The text has no byte that
// could be a separator or "_".
template <class Hit>
void ScanIndexed(const char* d, const ChunkIndex& index, std::string_view text, std::size_t anchor,
                 TextEncoding encoding, Hit&& hit);

} // namespace glossik::detail

#include "glossik/TermSearch.h"

#include <algorithm>
#include <cstring>

namespace glossik::detail {

template <class Hit>
void ScanIndexed(const char* d, const ChunkIndex& index, std::string_view text, std::size_t anchor,
                 TextEncoding encoding, Hit&& hit)
{
    const std::size_t n = text.size();
    const std::size_t end = index.Used();
    if (n == 0 || n > end)
        return;
    const char anchorByte = text[anchor];
    std::size_t from = anchor;
    std::uint64_t delivered = UINT64_MAX;
    while (from < end) {
        const auto* at = static_cast<const char*>(std::memchr(d + from, anchorByte, end - from));
        if (!at)
            return;
        const std::size_t p = static_cast<std::size_t>(at - d) - anchor;
        from = p + anchor + 1;
        if (p + n > end || std::memcmp(d + p, text.data(), n) != 0)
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
                     Match&& match, Hit&& hit)
{
    const std::size_t end = index.Used();
    std::uint64_t delivered = UINT64_MAX;
    for (std::size_t p = 0; (p = NextFieldStart(d, p, end, a, b, any)) < end; ++p) {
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
