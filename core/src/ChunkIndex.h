#pragma once
// A light index of a run of term file bytes that lets a regular search skip
// the parse: for each 64-byte block, which bytes end fields and how many
// fields started before it. Built only for plain text (separators, and CR
// only before a separator); anything else goes to the full parser. A search then
// looks for the text in the raw bytes and works out, only for the
// occurrences, which field and entry they fall in.

#include "TermParser.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace glossik::detail {

// What the index may pick out while it reads every byte anyway, so that a
// search need not read them again: where a byte, or a pair of bytes side by
// side, stands (the rarest of the search text), or where a field starts with
// one of two bytes (a prefix search's first character).
struct Probe {
    enum class Kind : unsigned char { None, Byte, Pair, FieldStart };
    Kind kind = Kind::None;
    char a = 0, b = 0;
    friend bool operator==(const Probe&, const Probe&) = default;
};

class ChunkIndex {
public:
    // Indexes d[0, size), which starts at an entry. False when the bytes need
    // the full parser: a zero or other control byte, a CR before a field byte
    // or last of all, or no separator at all while more may follow. With a probe, notes
    // every position in [0, size) it picks out.
    bool Build(const char* d, std::size_t size, bool atEnd, Probe probe = {});

    // Forgets the bytes and gives back the index's memory.
    void Release();
    std::size_t ReservedBytes() const
    {
        return (masks_.capacity() + before_.capacity() + picked_.capacity() +
                pickedBlocks_.capacity()) *
               sizeof(std::uint64_t);
    }

    // The probe of the last Build; its kind is None when there was none.
    const Probe& Probed() const { return probe_; }
    // The first position at or after from that the probe picked out, or
    // SIZE_MAX; a pair is noted at its first byte.
    std::size_t NextPicked(std::size_t from) const;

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
    std::uint64_t fields_ = 0;                // complete fields in [0, used_)
    std::vector<std::uint64_t> masks_;        // bit set: the byte ends a field or is a separator
    std::vector<std::uint64_t> before_;       // field starts before each block
    std::vector<std::uint64_t> picked_;       // bit set: the probe picked the byte out
    std::vector<std::uint64_t> pickedBlocks_; // bit set: the block has a pick
    Probe probe_;
};

// Tests run the narrower scans of the index too where a wider one would
// serve: 64-byte vectors, 32-byte ones, or none (the portable scan).
enum class IndexScan { Widest, Avx2, Portable };
void UseIndexScan(IndexScan widest);
// The scans this machine can run, widest first.
std::vector<IndexScan> IndexScansHere();

// The first position in [from, end) that starts a field (its byte before,
// if any, is 0x20 or below) and holds a or b, or any byte when any is set;
// end when there is none. Where a prefix search's text may begin.
std::size_t NextFieldStart(const char* d, std::size_t from, std::size_t end, char a, char b,
                           bool any);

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

// The probe that picks out text's occurrences by its bytes at anchor (and
// anchor + 1 when the text goes on).
inline Probe ProbeFor(std::string_view text, std::size_t anchor)
{
    if (anchor + 1 < text.size())
        return {Probe::Kind::Pair, text[anchor], text[anchor + 1]};
    return {Probe::Kind::Byte, text[anchor], text[anchor]};
}

} // namespace glossik::detail

#include "glossik/TermSearch.h"

#include <algorithm>
#include <cstring>

namespace glossik::detail {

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
