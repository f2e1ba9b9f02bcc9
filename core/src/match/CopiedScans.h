#pragma once
// The scans of a Pass that match a copy of the chunk instead of its bytes:
// a UTF-8 text's one form, the folds, and code page 932's twin codes. Each
// hit is handed on as the file's own bytes. Included by SearchPass.h only,
// after the class.

#include "match/SearchPass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail {

// A UTF-8 text that holds a character with several forms (see
// UnicodeForms.h) is matched on a copy of the chunk in the one form, made
// only when the chunk holds a change. The copy may differ in length: an
// entry's fields are copied one by one, a chunk that is only indexed is
// copied whole and indexed afresh, and a hit is handed on as the file's
// bytes, found through the copy's map. Kept out of line like
// ScanCanonical.
template <class Deliver> void Pass::ScanUnicode(const Chunk& chunk, Deliver& deliver) const
{
    std::size_t size = chunk.index ? chunk.index->Used() : 0;
    if (chunk.entries && !chunk.entries->empty()) {
        const Entry& last = chunk.entries->back();
        size = std::max<std::size_t>(last.left + last.leftLength, last.right + last.rightLength);
    }
    if ((chunk.index && chunk.index->ChangesRuledOut()) ||
        changes_->Next(chunk.base, 0, size) == size) {
        // The bytes are the one form here: the index's probe, built on
        // them, holds.
        ScanBytes(chunk, deliver, true);
        return;
    }
    if (chunk.entries) {
        ScanUnicodeEntries(chunk.base, *chunk.entries, [&](const Entry& e) {
            deliver(chunk.base + e.left, e.leftLength, chunk.base + e.right, e.rightLength);
        });
        return;
    }
    // Only indexed: plain text, whose fields end at bytes a changed run
    // never takes in, so that field offsets map exactly.
    copy_.Make({chunk.base, size});
    if (!ScanWholeCopy(chunk, copy_, deliver))
        ScanBytes(chunk, deliver, false); // the copy is plain text as the bytes were
}

// An indexed chunk matched on a whole copy of it (a CanonicalCopy or a
// FoldedCopy), indexed afresh, each hit handed on as the file's bytes
// through the copy's map; false when the copy is no plain text.
template <class Copy, class Deliver>
bool Pass::ScanWholeCopy(const Chunk& chunk, Copy& copied, Deliver& deliver) const
{
    char* const copyBase = copied.Text().data();
    if (!copyIndex_.Build(copyBase, copied.Text().size(), true))
        return false;
    const Chunk copy{copyBase, nullptr, &copyIndex_};
    auto span = [&](char* at, std::uint32_t length, std::uint32_t& fileLength) {
        const std::size_t from = static_cast<std::size_t>(at - copyBase);
        const std::size_t begin = copied.ToFile(from);
        fileLength = static_cast<std::uint32_t>(copied.ToFile(from + length) - begin);
        return chunk.base + begin;
    };
    ScanBytes(
        copy,
        [&](char* left, std::uint32_t leftLength, char* right, std::uint32_t rightLength) {
            std::uint32_t l = 0, r = 0;
            char* const fileLeft = span(left, leftLength, l);
            char* const fileRight = span(right, rightLength, r);
            deliver(fileLeft, l, fileRight, r);
        },
        false);
    copyIndex_.Release();
    return true;
}

// With a fold on, as ScanUnicode does but for every chunk: a chunk of
// entries is folded field by field, one only indexed is folded whole and
// indexed afresh, and a hit is handed on as the file's bytes.
template <class Deliver> void Pass::ScanFolded(const Chunk& chunk, Deliver& deliver) const
{
    if (chunk.entries) {
        if (!chunk.entries->empty())
            ScanFoldedEntries(chunk.base, *chunk.entries, [&](const Entry& e) {
                deliver(chunk.base + e.left, e.leftLength, chunk.base + e.right, e.rightLength);
            });
        return;
    }
    const std::size_t size = chunk.index ? chunk.index->Used() : 0;
    if (!folds_.anchors.empty() &&
        (encoding_ == TextEncoding::Cp932 || chunk.index->ChangesRuledOut() ||
         changes_->Next(chunk.base, 0, size) == size)) {
        ScanFoldedAnchored(chunk, deliver);
        return;
    }
    folds_.copy.Make({chunk.base, size}, encoding_, folds_.folds);
    ScanWholeCopy(chunk, folds_.copy, deliver); // a fold makes no control byte
}

// Only the entries where the bytes of one of the anchor's variants stand
// are folded and matched, in file order: the chunk's bytes are in the
// one form where it matters (code page 932's twins are variants too).
template <class Deliver> void Pass::ScanFoldedAnchored(const Chunk& chunk, Deliver& deliver) const
{
    const char* const d = chunk.base;
    const ChunkIndex& index = *chunk.index;
    const std::size_t end = index.Used();
    auto& found = folds_.found;
    found.clear();
    // An occurrence at p: in which entry, if it stands at a character
    // boundary there; whether to look on from after it.
    auto take = [&](std::size_t p) {
        FoldState::Found entry{};
        if (!index.EntryAt(p, entry.ordinal, entry.left, entry.right))
            return false;
        // A code page 932 single byte may be another character's trail
        // byte.
        const ChunkIndex::Span& field = p < entry.left.end ? entry.left : entry.right;
        if (!IsCharBoundary(encoding_, {d + field.begin, field.end - field.begin}, p - field.begin))
            return false;
        found.push_back(entry);
        return true;
    };
    if (folds_.pairs)
        folds_.pairScan.Find(d, end, [&](std::size_t p, std::size_t) { take(p); });
    for (const auto& [variant, at] : folds_.anchors) {
        if (folds_.pairs)
            break;
        const std::size_t n = variant.size();
        for (std::size_t from = at; from < end;) {
            const auto* hit =
                static_cast<const char*>(std::memchr(d + from, variant[at], end - from));
            if (!hit)
                break;
            const auto q = static_cast<std::size_t>(hit - d);
            from = q + 1;
            const std::size_t p = q - at;
            if (p + n > end || std::memcmp(d + p, variant.data(), n) != 0 || !take(p))
                continue;
            from = std::max<std::size_t>(from, found.back().right.end + at);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.ordinal < b.ordinal; });
    std::uint64_t last = UINT64_MAX;
    std::vector<Entry> one(1);
    for (const auto& entry : found) {
        if (entry.ordinal == last)
            continue;
        last = entry.ordinal;
        const std::string_view whole(d + entry.left.begin, entry.right.end - entry.left.begin);
        if (!std::all_of(folds_.filters.begin(), folds_.filters.end(), [&](const auto& f) {
                return std::any_of(f.begin(), f.end(), [&](const std::string& v) {
                    return whole.find(v) != std::string_view::npos;
                });
            }))
            continue;
        scratch_.clear();
        const std::string_view left(d + entry.left.begin, entry.left.end - entry.left.begin);
        const std::string_view right(d + entry.right.begin, entry.right.end - entry.right.begin);
        folding::AppendFolded(left, encoding_, folds_.folds, scratch_);
        const std::size_t leftLength = scratch_.size();
        scratch_ += '\n';
        folding::AppendFolded(right, encoding_, folds_.folds, scratch_);
        one[0] = Entry{0, leftLength + 1, static_cast<std::uint32_t>(leftLength),
                       static_cast<std::uint32_t>(scratch_.size() - leftLength - 1)};
        Scan(scratch_.data(), one, [&](const Entry&) {
            deliver(chunk.base + entry.left.begin, static_cast<std::uint32_t>(left.size()),
                    chunk.base + entry.right.begin, static_cast<std::uint32_t>(right.size()));
        });
    }
}

template <class Deliver>
void Pass::ScanFoldedEntries(const char* base, const std::vector<Entry>& entries,
                             Deliver&& deliver) const
{
    ScanEntriesCopied(
        base, entries,
        [&](std::string_view bytes) {
            folding::AppendFolded(bytes, encoding_, folds_.folds, scratch_);
        },
        deliver);
}

// Scan on the entries with each field in the one form; deliver(entry)
// gets the entry as the file has it.
template <class Deliver>
void Pass::ScanUnicodeEntries(const char* base, const std::vector<Entry>& entries,
                              Deliver&& deliver) const
{
    ScanEntriesCopied(
        base, entries,
        [&](std::string_view bytes) {
            if (forms::NextChange(bytes.data(), 0, bytes.size()) == bytes.size())
                scratch_.append(bytes);
            else
                scratch_.append(forms::Canonical(bytes));
        },
        deliver);
}

// Scan on a copy of the entries, each field as append(field) puts it
// into scratch_; deliver(entry) gets the entry as the file has it.
template <class Append, class Deliver>
void Pass::ScanEntriesCopied(const char* base, const std::vector<Entry>& entries, Append&& append,
                             Deliver& deliver) const
{
    scratch_.clear();
    copyEntries_.clear();
    copyEntries_.reserve(entries.size());
    auto field = [&](std::uint64_t at, std::uint32_t length) {
        const std::uint64_t begin = scratch_.size();
        append(std::string_view(base + at, length));
        const auto copied = static_cast<std::uint32_t>(scratch_.size() - begin);
        scratch_ += '\n'; // no field holds it, so no text runs across
        return std::pair{begin, copied};
    };
    for (const Entry& e : entries) {
        const auto [left, leftLength] = field(e.left, e.leftLength);
        const auto [right, rightLength] = field(e.right, e.rightLength);
        copyEntries_.push_back({left, right, leftLength, rightLength});
    }
    Scan(scratch_.data(), copyEntries_, [&](const Entry& e) {
        deliver(entries[static_cast<std::size_t>(&e - copyEntries_.data())]);
    });
}

// Kept out of line, so that the usual byte path compiles as it would
// without it.
template <class Deliver> void Pass::ScanCanonical(const Chunk& chunk, Deliver& deliver) const
{
    // The copy has the same length and character boundaries, so entries,
    // index and offsets hold for it, and a hit is handed on as the bytes
    // of the file.
    std::size_t size = chunk.index ? chunk.index->Used() : 0;
    if (chunk.entries && !chunk.entries->empty()) {
        const Entry& last = chunk.entries->back();
        size = std::max<std::size_t>(last.left + last.leftLength, last.right + last.rightLength);
    }
    if (!cp932::CanonicalCopy({chunk.base, size}, scratch_)) {
        // nothing in this chunk is stored under another code
        ScanBytes(chunk, deliver, false);
        return;
    }
    Chunk copy = chunk;
    copy.base = scratch_.data();
    ScanBytes(
        copy,
        [&](char* left, std::uint32_t leftLength, char* right, std::uint32_t rightLength) {
            deliver(chunk.base + (left - copy.base), leftLength, chunk.base + (right - copy.base),
                    rightLength);
        },
        false);
}

} // namespace glossik::detail
