#pragma once
// A light index of a run of term file bytes that lets a regular search skip
// the parse: for each 64-byte block, which bytes end fields and how many
// fields started before it. Built only for plain text (separators, and CR
// only before a separator); anything else goes to the full parser. A search then
// looks for the text in the raw bytes and works out, only for the
// occurrences, which field and entry they fall in.

#include "text/ChangePatterns.h"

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
    // With changes, a vector kernel also notes whether the bytes hold any of
    // those patterns (ChangesRuledOut tells).
    bool Build(const char* d, std::size_t size, bool atEnd, Probe probe = {},
               const ChangePatterns* changes = nullptr);

    // The last Build looked for change patterns and found none.
    bool ChangesRuledOut() const { return changesRuledOut_; }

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
    bool changesRuledOut_ = false;
};

// The probe that picks out text's occurrences by its bytes at anchor (and
// anchor + 1 when the text goes on).
inline Probe ProbeFor(std::string_view text, std::size_t anchor)
{
    if (anchor + 1 < text.size())
        return {Probe::Kind::Pair, text[anchor], text[anchor + 1]};
    return {Probe::Kind::Byte, text[anchor], text[anchor]};
}

} // namespace glossik::detail
