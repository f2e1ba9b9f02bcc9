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
    // Matched on a copy of the chunk, the bytes in the one form, folded or
    // with code page 932's twins made one; written in CopiedScans.h.
    template <class Deliver>
    [[gnu::noinline]] void ScanUnicode(const Chunk& chunk, Deliver& deliver) const;

    template <class Copy, class Deliver>
    bool ScanWholeCopy(const Chunk& chunk, Copy& copied, Deliver& deliver) const;

    template <class Deliver>
    [[gnu::noinline]] void ScanFolded(const Chunk& chunk, Deliver& deliver) const;

    template <class Deliver> void ScanFoldedAnchored(const Chunk& chunk, Deliver& deliver) const;

    template <class Deliver>
    void ScanFoldedEntries(const char* base, const std::vector<Entry>& entries,
                           Deliver&& deliver) const;

    template <class Deliver>
    void ScanUnicodeEntries(const char* base, const std::vector<Entry>& entries,
                            Deliver&& deliver) const;

    template <class Append, class Deliver>
    void ScanEntriesCopied(const char* base, const std::vector<Entry>& entries, Append&& append,
                           Deliver& deliver) const;

    template <class Deliver>
    [[gnu::noinline]] void ScanCanonical(const Chunk& chunk, Deliver& deliver) const;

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

// The templates declared above and written apart.
#include "match/CopiedScans.h"
