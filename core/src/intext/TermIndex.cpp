#include "glossik/TermIndex.h"

#include "intext/BaseFormSources.h"
#include "intext/LongSources.h"
#include "text/Folding.h"
#include "text/LatinLetters.h"
#include "text/UnicodeForms.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace glossik {
namespace {

constexpr std::uint8_t kWordStart = 1; // begins with a Latin letter or digit
constexpr std::uint8_t kWordEnd = 2;   // ends with one

// Blanks and controls alone: nothing a reader of the text would call a term.
bool IsBlank(std::string_view source)
{
    return std::all_of(source.begin(), source.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// A source, or a text, in the one form with its Latin letters folded.
void ToOneForm(std::string_view text, TextEncoding encoding, const TextFolds& folds,
               std::string& out)
{
    if (folds.Any()) {
        out = detail::folding::Folded(text, encoding, folds);
    } else if (encoding == TextEncoding::Utf8) {
        out = detail::forms::Canonical(text);
    } else {
        out.assign(text);
        cp932::CanonicalInPlace(out.data(), out.size());
    }
    detail::latin::FoldInPlace(out.data(), out.size(), encoding);
}

std::uint8_t EdgesOf(std::string_view source, TextEncoding encoding)
{
    std::uint8_t edges = 0;
    const char* p = source.data();
    const std::size_t size = source.size();
    if (detail::latin::IsWordChar(p, 0, size, encoding))
        edges |= kWordStart;
    std::size_t last = 0;
    for (std::size_t i = 0; i < size; i += detail::latin::CharLength(p, i, size, encoding))
        last = i;
    if (detail::latin::IsWordChar(p, last, size, encoding))
        edges |= kWordEnd;
    return edges;
}

// The first fields of a code page 932 table in UTF-8, for the analysers,
// which read UTF-8 only; entries keep their numbers.
EntryTable SourcesAsUtf8(const EntryTable& table, TermIndex::ToUtf8 toUtf8)
{
    EntryTable out;
    out.Clear(TextEncoding::Utf8);
    out.Reserve(table.Size(), table.Size() * 16);
    std::string first;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        first.clear();
        toUtf8(table.First(i), first);
        out.Add(first, {}, {});
    }
    return out;
}

} // namespace

// A text put into the index's form: its one form, folded, where each
// character starts, which of those are Latin letters or digits, and how
// offsets map back to the text as given.
struct TermIndex::Prepared {
    std::string_view given;
    std::string text;
    std::vector<std::uint8_t> flags; // kCharStart | kWord, for each byte
    std::optional<detail::forms::CanonicalCopy> copy;
    std::optional<detail::folding::FoldedCopy> folded;
    static constexpr std::uint8_t kCharStart = 1;
    static constexpr std::uint8_t kWord = 2;

    Prepared(std::string_view givenText, TextEncoding encoding, const TextFolds& folds)
        : given(givenText)
    {
        if (folds.Any()) {
            // A fold may change lengths: the copy maps them back.
            folded.emplace();
            folded->Make(given, encoding, folds);
            text = std::move(folded->Text());
        } else if (encoding == TextEncoding::Utf8) {
            copy.emplace();
            if (copy->Make(given))
                text = std::move(copy->Text());
            else {
                copy.reset();
                text.assign(given);
            }
        } else {
            text.assign(given);
            cp932::CanonicalInPlace(text.data(), text.size());
        }
        detail::latin::FoldInPlace(text.data(), text.size(), encoding);
        flags.assign(text.size() + 1, 0);
        for (std::size_t i = 0; i < text.size();) {
            flags[i] = kCharStart;
            if (detail::latin::IsWordChar(text.data(), i, text.size(), encoding))
                flags[i] |= kWord;
            i += detail::latin::CharLength(text.data(), i, text.size(), encoding);
        }
        flags[text.size()] = kCharStart;
    }

    // Whether the character before pos is a Latin letter or digit.
    bool WordBefore(std::size_t pos) const
    {
        if (pos == 0)
            return false;
        std::size_t p = pos - 1;
        while (p > 0 && !(flags[p] & kCharStart))
            --p;
        return (flags[p] & kWord) != 0;
    }

    TermOccurrence ToGiven(std::size_t begin, std::size_t end) const
    {
        if (folded) {
            const std::size_t b = folded->ToFile(begin);
            return {b, folded->ToFile(end) - b};
        }
        if (!copy)
            return {begin, end - begin};
        const std::size_t b = ToGiven(begin);
        return {b, ToGiven(end) - b};
    }

    // A changed run maps as a whole, but a term may end inside one where
    // the form does not join across (ア and a mark that composes nothing
    // with it): there the cut in the text is where the form of the run's
    // part before it is the copy's part.
    std::size_t ToGiven(std::size_t offset) const
    {
        const std::size_t runGiven = copy->ToFile(offset);
        const std::size_t runCopy = copy->ToCopy(runGiven);
        if (runCopy == offset)
            return runGiven;
        const std::string_view want = std::string_view(text).substr(runCopy, offset - runCopy);
        for (std::size_t f = runGiven; f < given.size();) {
            f += detail::latin::CharLength(given.data(), f, given.size(), TextEncoding::Utf8);
            std::string part = detail::forms::Canonical(given.substr(runGiven, f - runGiven));
            detail::latin::FoldInPlace(part.data(), part.size(), TextEncoding::Utf8);
            if (part == want)
                return f;
            if (copy->ToCopy(f) != runCopy)
                break;
        }
        return runGiven;
    }
};

TermIndex::TermIndex() = default;
TermIndex::~TermIndex() = default;
TermIndex::TermIndex(TermIndex&&) noexcept = default;
TermIndex& TermIndex::operator=(TermIndex&&) noexcept = default;

void TermIndex::Build(const EntryTable& table, std::size_t walkedBytes)
{
    Build(table, TermIndexOptions{}, walkedBytes);
}

void TermIndex::Build(const EntryTable& table, const TermIndexOptions& options,
                      std::size_t walkedBytes)
{
    BuildFrom(table, options, walkedBytes, nullptr);
}

void TermIndex::BuildAsUtf8(const EntryTable& table, ToUtf8 toUtf8, const TermIndexOptions& options)
{
    BuildFrom(table, options, kWalkedBytes,
              table.Encoding() == TextEncoding::Cp932 ? toUtf8 : nullptr);
}

void TermIndex::BuildFrom(const EntryTable& table, const TermIndexOptions& options,
                          std::size_t walkedBytes, ToUtf8 toUtf8)
{
    encoding_ = toUtf8 ? TextEncoding::Utf8 : table.Encoding();
    folds_ = options.folds;
    walked_ = walkedBytes;
    long_.reset();
    baseForms_.reset();
    if (options.baseForms && toUtf8)
        baseForms_ = detail::BaseFormSources::Of(SourcesAsUtf8(table, toUtf8), options.folds);
    else if (options.baseForms && encoding_ == TextEncoding::Utf8)
        baseForms_ = detail::BaseFormSources::Of(table, options.folds);
    if (table.Size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries for the term index");
    // Each source where it lies in the table, or, when its one form differs
    // from the field (or it was turned into UTF-8), in `changed`: only those
    // are copied before the index's own sorted copy is made.
    struct Source {
        std::uintptr_t at; // kChanged | an offset in `changed`, else the bytes' address
        std::uint32_t length, entry;
    };
    constexpr std::uintptr_t kChanged = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1);
    std::vector<Source> sources;
    sources.reserve(table.Size());
    std::string changed;
    std::string one;
    std::string recoded;
    std::size_t total = 0;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        const std::string_view field = table.First(i);
        std::string_view first = field;
        if (first.empty() || IsBlank(first))
            continue;
        if (toUtf8) {
            recoded.clear();
            toUtf8(first, recoded);
            first = recoded;
        }
        ToOneForm(first, encoding_, folds_, one);
        if (one.empty() || IsBlank(one))
            continue;
        total += one.size();
        if (total > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too many source bytes for the term index");
        Source source{0, static_cast<std::uint32_t>(one.size()), static_cast<std::uint32_t>(i)};
        if (!toUtf8 && one == field) {
            source.at = reinterpret_cast<std::uintptr_t>(field.data());
        } else {
            source.at = kChanged | changed.size();
            changed += one;
        }
        sources.push_back(source);
    }
    for (Source& source : sources)
        if (source.at & kChanged)
            source.at = reinterpret_cast<std::uintptr_t>(changed.data() + (source.at & ~kChanged));
    auto textOf = [](const Source& s) {
        return std::string_view(reinterpret_cast<const char*>(s.at), s.length);
    };
    // Equal sources keep file order, so that a found one lists its entries so.
    std::sort(sources.begin(), sources.end(), [&](const Source& a, const Source& b) {
        const int c = textOf(a).compare(textOf(b));
        return c != 0 ? c < 0 : a.entry < b.entry;
    });

    bytes_.clear();
    bytes_.shrink_to_fit();
    bytes_.reserve(total);
    starts_.assign(1, 0);
    starts_.reserve(sources.size() + 1);
    entries_.clear();
    entries_.reserve(sources.size());
    edges_.clear();
    edges_.reserve(sources.size());
    for (const Source& s : sources) {
        const std::string_view text = textOf(s);
        bytes_ += text;
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        entries_.push_back(s.entry);
        edges_.push_back(EdgesOf(text, encoding_));
    }
    std::vector<Source>().swap(sources);
    std::string().swap(changed);
    std::size_t slot = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        firstByte_[b] = static_cast<std::uint32_t>(slot);
        while (slot < entries_.size() && static_cast<unsigned char>(bytes_[starts_[slot]]) == b)
            ++slot;
    }
    firstByte_[256] = static_cast<std::uint32_t>(slot);

    for (std::size_t lo = 0; lo < entries_.size();) {
        const std::string_view source(bytes_.data() + starts_[lo], starts_[lo + 1] - starts_[lo]);
        std::size_t hi = lo + 1;
        while (hi < entries_.size() && std::string_view(bytes_.data() + starts_[hi],
                                                        starts_[hi + 1] - starts_[hi]) == source)
            ++hi;
        if (source.size() > walked_) {
            if (!long_)
                long_ = std::make_unique<detail::LongSources>();
            long_->Add(source, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
        }
        lo = hi;
    }
    if (long_)
        long_->Finish();
}

std::size_t TermIndex::ReservedBytes() const
{
    return bytes_.capacity() + starts_.capacity() * sizeof(std::uint32_t) +
           entries_.capacity() * sizeof(std::uint32_t) + edges_.capacity() + sizeof firstByte_ +
           (long_ ? long_->ReservedBytes() : 0) + (baseForms_ ? baseForms_->ReservedBytes() : 0);
}

// Walks the sorted sources down the text from each character: the slots
// that share the text's next bytes narrow at each byte, and those that end
// there are found. take(begin, end, firstSlot, endSlot) gets each run of
// equal sources found, in the prepared text's offsets, by start and then
// length.
template <class Take> void TermIndex::Scan(const Prepared& prepared, Take&& take) const
{
    const std::string_view text = prepared.text;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    const char* bytes = bytes_.data();
    // Whether a find stands at character boundaries, and at word boundaries
    // where its ends need them.
    auto stands = [&](std::size_t end, std::uint32_t slot, bool wordBefore) {
        const std::uint8_t after = prepared.flags[end];
        const std::uint8_t edges = edges_[slot];
        return (after & Prepared::kCharStart) && !((edges & kWordStart) && wordBefore) &&
               !((edges & kWordEnd) && (after & Prepared::kWord));
    };
    struct Found {
        std::size_t begin, end;
        std::uint32_t lo, hi;
    };
    std::vector<Found> longFound;
    if (long_)
        long_->Find(text,
                    [&](std::size_t begin, std::size_t end, std::uint32_t lo, std::uint32_t hi) {
                        if ((prepared.flags[begin] & Prepared::kCharStart) &&
                            stands(end, lo, prepared.WordBefore(begin)))
                            longFound.push_back({begin, end, lo, hi});
                    });
    // Longer than any the walk finds: after its finds at their start.
    std::sort(longFound.begin(), longFound.end(), [](const Found& a, const Found& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::size_t nextLong = 0;
    bool wordBefore = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t here = prepared.flags[i];
        if (!(here & Prepared::kCharStart))
            continue;
        std::uint32_t lo = firstByte_[t[i]];
        std::uint32_t hi = firstByte_[t[i] + 1];
        for (std::size_t depth = 1; lo < hi && depth <= walked_; ++depth) {
            // Slots that end at this depth sort first.
            std::uint32_t ending = lo;
            while (ending < hi && starts_[ending + 1] - starts_[ending] == depth)
                ++ending;
            if (ending > lo) {
                if (stands(i + depth, lo, wordBefore))
                    take(i, i + depth, lo, ending);
                lo = ending;
            }
            if (lo == hi || i + depth >= text.size())
                break;
            const unsigned char c = t[i + depth];
            auto byteAt = [&](std::uint32_t s) {
                return static_cast<unsigned char>(bytes[starts_[s] + depth]);
            };
            // The first slot whose byte at depth is c, then the first past them.
            std::uint32_t a = lo, b = hi;
            while (a < b) {
                const std::uint32_t m = a + (b - a) / 2;
                if (byteAt(m) < c)
                    a = m + 1;
                else
                    b = m;
            }
            lo = a;
            b = hi;
            while (a < b) {
                const std::uint32_t m = a + (b - a) / 2;
                if (byteAt(m) <= c)
                    a = m + 1;
                else
                    b = m;
            }
            hi = a;
        }
        for (; nextLong < longFound.size() && longFound[nextLong].begin == i; ++nextLong)
            take(i, longFound[nextLong].end, longFound[nextLong].lo, longFound[nextLong].hi);
        wordBefore = (here & Prepared::kWord) != 0;
    }
}

void TermIndex::ForEachOccurrence(
    std::string_view text, const std::function<void(std::size_t, TermOccurrence)>& take) const
{
    const Prepared prepared(text, encoding_, folds_);
    Scan(prepared, [&](std::size_t begin, std::size_t end, std::uint32_t lo, std::uint32_t hi) {
        const TermOccurrence at = prepared.ToGiven(begin, end);
        for (std::uint32_t s = lo; s < hi; ++s)
            take(entries_[s], at);
    });
}

std::vector<ListedTerm> TermIndex::List(std::string_view text, bool all) const
{
    const Prepared prepared(text, encoding_, folds_);
    struct Found {
        std::size_t begin, end;
        std::uint32_t hi;
    };
    // Each source found, by its first slot, at its first listed occurrence.
    std::unordered_map<std::uint32_t, Found> first;
    // An occurrence lies inside a longer one when one that starts before it
    // ends at or after its end, or one at the same start ends later. Runs at
    // one start come shortest first, so they are held until the start is
    // done; reachBefore is the farthest end of those that started before.
    std::size_t reachBefore = 0;
    std::size_t start = 0;
    std::vector<Found> atStart;
    std::vector<std::uint32_t> atStartSlots;
    auto settle = [&]() {
        if (atStart.empty())
            return;
        const std::size_t longest = atStart.back().end;
        for (std::size_t k = 0; k < atStart.size(); ++k) {
            const Found& f = atStart[k];
            const bool inside = reachBefore >= f.end || f.end < longest;
            if (all || !inside)
                first.try_emplace(atStartSlots[k], f);
        }
        reachBefore = std::max(reachBefore, longest);
        atStart.clear();
        atStartSlots.clear();
    };
    Scan(prepared, [&](std::size_t begin, std::size_t end, std::uint32_t lo, std::uint32_t hi) {
        if (begin != start)
            settle();
        start = begin;
        atStart.push_back({begin, end, hi});
        atStartSlots.push_back(lo);
    });
    settle();

    std::vector<ListedTerm> listed;
    for (const auto& [lo, f] : first) {
        const TermOccurrence at = prepared.ToGiven(f.begin, f.end);
        for (std::uint32_t s = lo; s < f.hi; ++s)
            listed.push_back({entries_[s], at});
    }
    if (baseForms_)
        baseForms_->AddListed(text, all, listed);
    std::sort(listed.begin(), listed.end(), [](const ListedTerm& a, const ListedTerm& b) {
        if (a.at.offset != b.at.offset)
            return a.at.offset < b.at.offset;
        if (a.at.length != b.at.length)
            return a.at.length > b.at.length;
        return a.entry < b.entry;
    });
    return listed;
}

} // namespace glossik
