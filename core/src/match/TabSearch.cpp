// The tab-separated glossary searched where it lies (see TabSearch.h).

#include "match/TabSearch.h"
#include "glossik/testing/FormSearches.h"

#include "match/IndexedScan.h"
#include "search/SearchRounds.h"
#include "text/LineEnds.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace glossik {
namespace detail {
namespace {

// A block is judged as a whole for a change of form: small enough that one
// such change costs little, large enough that the judging does not.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

} // namespace

// The pass, the state, the receiver and placed are kept by reference or pointer, so they must
// outlive this object. Row numbers come from state.HitCount, so they run on when Search is called
// again with the next piece.
TabPass::TabPass(const Pass& pass, SearchState& state, const EntryHitReceiver& receiver,
                 const PlacedHits* placed)
    : pass_(pass), state_(state), receiver_(receiver), placed_(placed)
{
    // The one slot MatchLine refills for each line, since the matcher's Scan takes a vector.
    one_.resize(1);
    // A text's second byte is far rarer at a field's start than its first:
    // most lines with a field that starts with the first byte are never read.
    secondKnown_ = pass_.SecondFieldBytes(second_);
}

void TabPass::Search(std::string_view lines, std::int64_t offset)
{
    // Without placed_ the offset is dropped, so in MatchLine offset_ >= 0 alone means that placed_
    // may be followed.
    offset_ = placed_ ? offset : -1;
    d_ = lines.data();
    size_ = lines.size();
    const Probe probe = pass_.StreamProbe();
    for (std::size_t begin = 0; begin < size_ && !Cancelled(state_);) {
        std::size_t end = std::min(size_, begin + kBlockBytes);
        // Blocks are cut after a line feed so that no line is split. With 3,000,000 bytes the
        // first cut is tried at 1,048,576; if the next feed stands at 1,048,600, the block ends at
        // 1,048,601. Without a further feed the block takes the rest.
        if (end < size_) {
            const auto* feed = static_cast<const char*>(std::memchr(d_ + end, '\n', size_ - end));
            end = feed ? static_cast<std::size_t>(feed - d_) + 1 : size_;
        }
        // Asked before the probe's kind, since a probe found on the stored bytes would miss text
        // written in another form. Only the block concerned takes the slower path.
        if (probe.kind == Probe::Kind::None || pass_.FormsBearOn(d_ + begin, end - begin))
            ReadBlock(begin, end);
        else if (probe.kind == Probe::Kind::FieldStart)
            FieldStarts(begin, end, probe);
        else
            Occurrences(begin, end, probe);
        begin = end;
    }
}

void TabPass::FieldStarts(std::size_t begin, std::size_t end, const Probe& probe)
{
    for (std::size_t from = begin; from < end;) {
        const std::size_t p = secondKnown_ ? NextTabFieldStart(d_, from, end, probe.a, probe.b,
                                                               second_[0], second_[1])
                                           : NextTabFieldStart(d_, from, end, probe.a, probe.b);
        if (p >= end)
            return;
        // One call weighs both fields, so the search goes on at the next line and a line is not
        // delivered twice.
        from = MatchLine(p, begin, end) + 1;
    }
}

void TabPass::Occurrences(std::size_t begin, std::size_t end, const Probe& probe)
{
    const std::string_view text = pass_.Text();
    const std::size_t at = pass_.ProbeAt();
    // Starting at bytes in keeps q - at from falling before the block. With the probe's bytes at 4
    // in the text, a find at 104 puts the text's start at 100.
    for (std::size_t from = begin + at; from < end;) {
        std::size_t q;
        if (probe.kind == Probe::Kind::Pair) {
            q = NextPair(d_, from, end, probe.a, probe.b);
        } else {
            const auto* found =
                static_cast<const char*>(std::memchr(d_ + from, probe.a, end - from));
            q = found ? static_cast<std::size_t>(found - d_) : end;
        }
        if (q >= end)
            return;
        const std::size_t p = q - at;
        // Later finds start later still and would overrun the block too. The check also keeps
        // memcmp inside it.
        if (p + text.size() > end)
            return;
        if (std::memcmp(d_ + p, text.data(), text.size()) != 0) {
            from = q + 1;
            continue;
        }
        // The matcher weighs every occurrence on the line at once.
        from = std::max(q + 1, MatchLine(p, begin, end) + 1 + at);
    }
}

// The walk back may stop at begin because a block starts with a line. The line's end is returned
// whether or not it held a hit, so the callers move on either way.
std::size_t TabPass::MatchLine(std::size_t p, std::size_t begin, std::size_t end)
{
    std::size_t lineBegin = p;
    while (lineBegin > begin && d_[lineBegin - 1] != '\n')
        --lineBegin;
    const auto* feed = static_cast<const char*>(std::memchr(d_ + p, '\n', end - p));
    const std::size_t lineEnd = feed ? static_cast<std::size_t>(feed - d_) : end;
    TabFields fields;
    if (!ReadTabLine({d_ + lineBegin, lineEnd - lineBegin}, fields))
        return lineEnd;
    one_[0] = EntryOf(fields, d_);
    auto deliver = [&](const Entry&) {
        if (Cancelled(state_))
            return;
        // A place holds its length in 32 bits; a longer line falls through and is handed on as
        // text.
        if (offset_ >= 0 && lineEnd - lineBegin <= INT32_MAX) {
            placed_->receiver(state_.HitCount++,
                              HitPlace{static_cast<std::uint64_t>(offset_) + lineBegin,
                                       static_cast<std::uint32_t>(lineEnd - lineBegin),
                                       EntryFile::Check({d_ + lineBegin, lineEnd - lineBegin})});
            return;
        }
        receiver_(state_.HitCount++, fields.first, fields.second, fields.comment);
    };
    // Most often the text found at p is the hit; otherwise (in a comment,
    // across a tab, inside a character) the matcher weighs the whole line.
    if (pass_.HitAt(d_, one_[0], p))
        deliver(one_[0]);
    else
        pass_.Scan(d_, one_, deliver);
    return lineEnd;
}

// entries_ and comments_ are filled in step, so one index serves both.
void TabPass::ReadBlock(std::size_t begin, std::size_t end)
{
    // Offsets of these entries count from the block's start, whereas MatchLine's count from d_.
    char* const base = const_cast<char*>(d_) + begin; // the matcher only reads
    entries_.clear();
    comments_.clear();
    TabFields fields;
    for (std::size_t at = begin; at < end;) {
        const auto* feed = static_cast<const char*>(std::memchr(d_ + at, '\n', end - at));
        const std::size_t lineEnd = feed ? static_cast<std::size_t>(feed - d_) : end;
        if (ReadTabLine({d_ + at, lineEnd - at}, fields)) {
            entries_.push_back(EntryOf(fields, base));
            comments_.push_back(fields.comment);
        }
        at = lineEnd + 1;
    }
    if (entries_.empty())
        return;
    const Chunk chunk{base, &entries_, nullptr};
    pass_.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                               std::uint32_t rightLength) {
        const auto offset = static_cast<std::uint64_t>(left - base);
        // The matcher hands back only the fields, so the entry is found again by where its first
        // field starts. Lines were read in order, so the starts ascend: with starts 0, 40 and 95,
        // offset 40 gives index 1 and comments_[1].
        const auto it =
            std::lower_bound(entries_.begin(), entries_.end(), offset,
                             [](const Entry& e, std::uint64_t value) { return e.left < value; });
        if (Cancelled(state_))
            return;
        receiver_(state_.HitCount++, {left, leftLength}, {right, rightLength},
                  comments_[static_cast<std::size_t>(it - entries_.begin())]);
    });
}

// The fields must be views into the buffer at base, as their offsets are taken by pointer
// difference.
Entry TabPass::EntryOf(const TabFields& fields, const char* base)
{
    Entry e{};
    e.left = static_cast<std::uint64_t>(fields.first.data() - base);
    e.leftLength = static_cast<std::uint32_t>(fields.first.size());
    e.right = static_cast<std::uint64_t>(fields.second.data() - base);
    e.rightLength = static_cast<std::uint32_t>(fields.second.size());
    return e;
}

} // namespace detail

void SearchTabText(std::string_view text, TextEncoding encoding, SearchState& state,
                   const EntryHitReceiver& receiver, SearchTextHook textFor)
{
    // Called ahead of the rounds, as it is given the state they search with.
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    // Old Mac line ends, as the reader takes them (text/LineEnds.h).
    std::string lines;
    if (detail::EndsLinesWithCrAlone(text)) {
        // The line ends are changed in place, which needs a copy; it is declared outside this
        // branch because text views it until the rounds are done.
        lines.assign(text);
        bool crBefore = false;
        detail::CrAsLf(lines, crBefore);
        text = lines;
    }
    // Each round gets a fresh TabPass over the whole text; with no placed hits given, hits go to
    // the receiver as text.
    detail::RunSearchRounds(state, encoding, [&](const detail::Pass& pass) {
        detail::TabPass(pass, state, receiver).Search(text);
    });
}

} // namespace glossik
