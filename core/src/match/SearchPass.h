#pragma once
// The matcher: one pass of a search, prepared once for its text and mode,
// that finds the hits among a chunk's entries, in an indexed chunk, or in
// the pieces of an entry too long to hold. Every way of looking at entries
// goes through it, so the rules cannot drift apart.
//
// Regular search: an entry is a hit when either field holds the text at a
// character boundary. Prefix search: when the second field begins with the
// text, letter case ignored, or the first begins with it exactly. With any
// fold on (glossik/TextFolds.h), the text and every chunk are compared
// folded (text/Folding.h), on a copy mapped back to the file's bytes.

#include "formats/TermParser.h"
#include "glossik/TermSearch.h"
#include "index/Chunk.h"
#include "index/ChunkIndex.h"
#include "match/IndexedScan.h"
#include "match/PairScan.h"
#include "text/Folding.h"
#include "text/UnicodeForms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail {

// Whether a search may run on the index instead of entries: a text without
// "_" or blank, whose occurrences are the same before and after the
// underscore pass.
inline bool Indexable(const std::string& text)
{
    return text.find_first_of(" _") == std::string::npos;
}

// One pass of a search, prepared once: the text, and for prefix search its
// lower-cased form.
class Pass {
public:
    Pass(const std::string& text, bool prefix, TextEncoding encoding, const TextFolds& folds = {});
    // text_ may look into canonicalText_.
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    std::string_view Text() const { return text_; }
    // How many of the file's bytes an occurrence of the text may take: more
    // than the text's own for a text matched in the one form of UTF-8, where
    // the file may write a character longer (OVERLINE's 3 bytes for "~", a
    // decomposed character's 8 for a composed one's 3).
    std::size_t Reach() const { return unicode_ || folded_ ? text_.size() * 4 + 8 : text_.size(); }
    TextEncoding Encoding() const { return encoding_; }

    // What a streamed chunk's index should pick out for this pass: nothing
    // for a text matched on a copy in other codes (code page 932), whose bytes
    // the index does not see. A text in UTF-8's one form keeps its probe: a
    // chunk without a change that bears on it is searched as it stands, and
    // one with such a change is copied and indexed afresh.
    Probe StreamProbe() const;
    // The change patterns the index looks for, for a text in the one form: a
    // chunk whose index found none is searched as it stands. The fallback's
    // shorter texts are the text's beginnings, whose filters ask for no
    // more, so the first pass's patterns serve them too.
    ChangePatterns StreamChanges() const
    {
        return changes_ ? changes_->Patterns() : ChangePatterns{};
    }

    // Regular search: the text standing at offset at of base makes the entry
    // a hit.
    bool HitAt(const char* base, const Entry& e, std::size_t at) const
    {
        return !prefix_ &&
               (Within(base, e.left, e.leftLength, at) || Within(base, e.right, e.rightLength, at));
    }

    // For a prefix search in code page 932 whose probe is FieldStart: the
    // bytes, at most two, that a field a hit starts with may hold second
    // (second[0] and second[1], the same when one). False when there are
    // more, or the search is of another kind.
    bool SecondFieldBytes(char second[2]) const;

    // Where in the text the bytes the probe picks out stand.
    std::size_t ProbeAt() const { return pairAt_; }
    // The bytes hold a change of form that bears on a text in the one form:
    // they must be read as entries, not searched as they stand.
    bool FormsBearOn(const char* d, std::size_t size) const
    {
        return folded_ || (unicode_ && changes_->Next(d, 0, size) != size);
    }

    // Calls deliver(entry) for each hit among entries, which lie in order in
    // the buffer at base.
    template <class Deliver>
    void Scan(const char* base, const std::vector<Entry>& entries, Deliver&& deliver) const
    {
        if (text_.empty() || entries.empty())
            return;
        if (prefix_) {
            for (const Entry& e : entries)
                if (LoweredPrefixEquals({base + e.right, e.rightLength}) ||
                    (e.leftLength >= text_.size() &&
                     std::memcmp(base + e.left, text_.data(), text_.size()) == 0))
                    deliver(e);
            return;
        }
        ScanContaining(base, entries, deliver);
    }

    // Scan on bytes as the file has them, such as the pieces of an entry too
    // long to hold: a text with a character under several codes is matched
    // on a copy in the one code, as ScanChunk does. Field by field, since the
    // pieces of two fields may lie side by side with no separator between.
    template <class Deliver>
    void ScanAsStored(char* base, const std::vector<Entry>& entries, Deliver&& deliver) const
    {
        if (folded_ && !entries.empty()) {
            ScanFoldedEntries(base, entries, deliver);
            return;
        }
        if (unicode_ && !entries.empty()) {
            ScanUnicodeEntries(base, entries, deliver);
            return;
        }
        if (!canonical_ || entries.empty()) {
            Scan(base, entries, deliver);
            return;
        }
        const Entry& last = entries.back();
        scratch_.assign(base, std::max<std::size_t>(last.left + last.leftLength,
                                                    last.right + last.rightLength));
        for (const Entry& e : entries) {
            cp932::CanonicalInPlace(scratch_.data() + e.left, e.leftLength);
            cp932::CanonicalInPlace(scratch_.data() + e.right, e.rightLength);
        }
        Scan(scratch_.data(), entries, deliver);
    }

    // Calls deliver(left, leftLength, right, rightLength) for each hit.
    template <class Deliver> void ScanChunk(const Chunk& chunk, Deliver&& deliver) const
    {
        if (folded_)
            ScanFolded(chunk, deliver);
        else if (canonical_)
            ScanCanonical(chunk, deliver);
        else if (unicode_)
            ScanUnicode(chunk, deliver);
        else
            ScanBytes(chunk, deliver, true);
    }

private:
    // A UTF-8 text that holds a character with several forms (see
    // UnicodeForms.h) is matched on a copy of the chunk in the one form, made
    // only when the chunk holds a change. The copy may differ in length: an
    // entry's fields are copied one by one, a chunk that is only indexed is
    // copied whole and indexed afresh, and a hit is handed on as the file's
    // bytes, found through the copy's map. Kept out of line like
    // ScanCanonical.
    template <class Deliver>
    [[gnu::noinline]] void ScanUnicode(const Chunk& chunk, Deliver& deliver) const
    {
        std::size_t size = chunk.index ? chunk.index->Used() : 0;
        if (chunk.entries && !chunk.entries->empty()) {
            const Entry& last = chunk.entries->back();
            size =
                std::max<std::size_t>(last.left + last.leftLength, last.right + last.rightLength);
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
    bool ScanWholeCopy(const Chunk& chunk, Copy& copied, Deliver& deliver) const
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
    template <class Deliver>
    [[gnu::noinline]] void ScanFolded(const Chunk& chunk, Deliver& deliver) const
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
    template <class Deliver> void ScanFoldedAnchored(const Chunk& chunk, Deliver& deliver) const
    {
        const char* const d = chunk.base;
        const ChunkIndex& index = *chunk.index;
        const std::size_t end = index.Used();
        auto& found = folds_.found;
        found.clear();
        // An occurrence at p of n bytes: in which entry, if it stands at a
        // character boundary there; whether to look on from after it.
        auto take = [&](std::size_t p) {
            FoldState::Found entry{};
            if (!index.EntryAt(p, entry.ordinal, entry.left, entry.right))
                return false;
            // A code page 932 single byte may be another character's trail
            // byte.
            const ChunkIndex::Span& field = p < entry.left.end ? entry.left : entry.right;
            if (!IsCharBoundary(encoding_, {d + field.begin, field.end - field.begin},
                                p - field.begin))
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
            const std::string_view right(d + entry.right.begin,
                                         entry.right.end - entry.right.begin);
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
    void ScanFoldedEntries(const char* base, const std::vector<Entry>& entries,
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
    void ScanUnicodeEntries(const char* base, const std::vector<Entry>& entries,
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
    void ScanEntriesCopied(const char* base, const std::vector<Entry>& entries, Append&& append,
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
    template <class Deliver>
    [[gnu::noinline]] void ScanCanonical(const Chunk& chunk, Deliver& deliver) const
    {
        // The copy has the same length and character boundaries, so entries,
        // index and offsets hold for it, and a hit is handed on as the bytes
        // of the file.
        std::size_t size = chunk.index ? chunk.index->Used() : 0;
        if (chunk.entries && !chunk.entries->empty()) {
            const Entry& last = chunk.entries->back();
            size =
                std::max<std::size_t>(last.left + last.leftLength, last.right + last.rightLength);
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
                deliver(chunk.base + (left - copy.base), leftLength,
                        chunk.base + (right - copy.base), rightLength);
            },
            false);
    }

    // trustProbe: the chunk's index was built on these very bytes.
    template <class Deliver>
    void ScanBytes(const Chunk& chunk, Deliver&& deliver, bool trustProbe) const
    {
        char* base = chunk.base;
        if (chunk.entries) {
            Scan(base, *chunk.entries, [&](const Entry& e) {
                deliver(base + e.left, e.leftLength, base + e.right, e.rightLength);
            });
            return;
        }
        if (text_.empty())
            return;
        if (prefix_) {
            ScanFieldStarts(
                base, *chunk.index, first_[0], first_[1], anyFirst_, trustProbe,
                [&](ChunkIndex::Span field, bool second) {
                    const std::string_view bytes(base + field.begin, field.end - field.begin);
                    return second ? LoweredPrefixEquals(bytes)
                                  : bytes.substr(0, text_.size()) == text_;
                },
                [&](std::uint64_t, ChunkIndex::Span left, ChunkIndex::Span right) {
                    deliver(base + left.begin, static_cast<std::uint32_t>(left.end - left.begin),
                            base + right.begin,
                            static_cast<std::uint32_t>(right.end - right.begin));
                });
            return;
        }
        ScanIndexed(
            base, *chunk.index, text_, anchor_, pairAt_, encoding_, trustProbe,
            [&](std::uint64_t, ChunkIndex::Span left, ChunkIndex::Span right) {
                deliver(base + left.begin, static_cast<std::uint32_t>(left.end - left.begin),
                        base + right.begin, static_cast<std::uint32_t>(right.end - right.begin));
            });
    }

    // Regular search looks for the text in the whole run of entries at once
    // and only then asks which field an occurrence lies in: far fewer calls
    // than a search per field when hits are rare.
    template <class Deliver>
    void ScanContaining(const char* base, const std::vector<Entry>& entries, Deliver& deliver) const
    {
        const std::size_t n = text_.size();
        const char anchorByte = text_[anchor_];
        const char* const end = base + entries.back().right + entries.back().rightLength;
        std::size_t index = 0;
        const char* from = base + entries.front().left + anchor_;
        while (from < end) {
            const auto* hit = static_cast<const char*>(
                std::memchr(from, anchorByte, static_cast<std::size_t>(end - from)));
            if (!hit || hit - anchor_ + n > end)
                return;
            from = hit + 1;
            const char* start = hit - anchor_;
            if (std::memcmp(start, text_.data(), n) != 0)
                continue;
            const std::size_t at = static_cast<std::size_t>(start - base);
            while (entries[index].right + entries[index].rightLength <= at)
                ++index;
            const Entry& e = entries[index];
            if (Within(base, e.left, e.leftLength, at) ||
                Within(base, e.right, e.rightLength, at)) {
                deliver(e);
                if (++index == entries.size())
                    return;
                from = base + entries[index].left + anchor_;
            }
        }
    }

    // The text at offset at lies wholly inside the field and starts one of
    // its characters.
    bool Within(const char* base, std::uint64_t field, std::uint32_t length, std::size_t at) const
    {
        return at >= field && at + text_.size() <= field + length &&
               IsCharBoundary(encoding_, {base + field, length}, at - field);
    }

    // The field's first n bytes, lower-cased, equal the lower-cased text; a cut
    // through a double-byte character leaves its lead byte as it is.
    bool LoweredPrefixEquals(std::string_view field) const
    {
        const std::size_t n = lowered_.size();
        if (field.size() < n)
            return false;
        if (encoding_ == TextEncoding::Utf8)
            return Utf8LoweredPrefixEquals(field);
        char pair[2];
        for (std::size_t i = 0; i < n;) {
            const std::size_t width =
                cp932::IsLeadByte(static_cast<unsigned char>(field[i])) && i + 1 < n ? 2 : 1;
            std::memcpy(pair, field.data() + i, width);
            cp932::LowerInPlace(pair, width);
            if (std::memcmp(pair, lowered_.data() + i, width) != 0)
                return false;
            i += width;
        }
        return true;
    }

    // Lowering keeps lengths and characters whole, so the field's first n
    // bytes lowered as a piece compare as the code page's pairs do; a
    // character cut at n is left as it is and cannot equal the text's.
    [[gnu::noinline]] bool Utf8LoweredPrefixEquals(std::string_view field) const;

    // The bytes a field a prefix search finds can start with: the text's
    // first byte for the first field, and for the second those whose
    // character lower-cases to the lowered text's first byte (A-Z and a-z; a
    // code page 932 letter keeps its lead byte, a UTF-8 Greek or Cyrillic one
    // may not). Should that ever take more than two bytes, every field start
    // is a candidate.
    void FindFirstBytes();

    struct FoldState {
        TextFolds folds;
        folding::FoldedCopy copy; // of a chunk only indexed
        // The file's bytes that may stand for the text's rarest character,
        // each with the byte of it looked for; none: every chunk is copied.
        std::vector<std::pair<std::string, std::size_t>> anchors;
        struct Found {
            std::uint64_t ordinal;
            ChunkIndex::Span left, right;
        };
        std::vector<Found> found;
        // The variants of further characters of the text, each list with
        // one at least in an entry that can hold it.
        std::vector<std::vector<std::string>> filters;
        // Two characters of the text side by side, each way the file may
        // write them, when they make few enough byte pairs: found in one
        // pass instead of the anchor's variants one after another.
        bool pairs = false;
        PairScan pairScan;
    };
    void ChooseAnchor();
    void
    ChoosePair(const std::vector<std::pair<std::string_view, std::vector<std::string>>>& chars);
    mutable FoldState folds_;
    bool folded_; // some fold is on: text and chunks are compared folded
    bool canonical_;
    bool unicode_; // UTF-8: matched in the one form of UnicodeForms.h
    std::string canonicalText_;
    std::string_view text_;
    std::string lowered_;
    bool prefix_;
    TextEncoding encoding_;
    mutable std::string scratch_;                  // the canonical copy of a chunk
    std::unique_ptr<forms::ChangeFilter> changes_; // for a text in the one form
    mutable forms::CanonicalCopy copy_;
    mutable std::vector<Entry> copyEntries_;
    mutable ChunkIndex copyIndex_;
    std::size_t anchor_ = 0; // the rarest byte, for memchr
    std::size_t pairAt_ = 0; // the rarest pair of bytes, for the index's probe
    char first_[2] = {0, 0};
    bool anyFirst_ = false;
};

} // namespace glossik::detail
