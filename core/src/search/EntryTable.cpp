// The entries of a glossary in another form than the term file, held whole,
// and their search by the term file's passes.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "index/Chunk.h"
#include "match/SearchPass.h"
#include "search/SearchRounds.h"

#include <algorithm>
#include <cerrno>

namespace glossik {

void EntryTable::Clear(TextEncoding encoding)
{
    encoding_ = encoding;
    terms_.reset();
    text_.clear();
    comments_.clear();
    entries_.clear();
    commentSpans_.clear();
}

void EntryTable::Add(std::string_view first, std::string_view second, std::string_view comment)
{
    // A byte between the fields, and between entries, that no search text
    // holds at a character boundary across them: the pass checks a hit lies
    // inside one field anyway, this only keeps the fields apart.
    // Room for the whole entry at once: a field of a gigabyte is copied
    // once, never into a buffer doubled on its way.
    const std::size_t need = text_.size() + first.size() + second.size() + 2;
    if (need > text_.capacity())
        text_.reserve(std::max(need, 2 * text_.capacity()));
    TermTable::Entry e{};
    e.left = text_.size();
    e.leftLength = static_cast<std::uint32_t>(first.size());
    text_.append(first).push_back('\n');
    e.right = text_.size();
    e.rightLength = static_cast<std::uint32_t>(second.size());
    text_.append(second).push_back('\n');
    entries_.push_back(e);
    commentSpans_.push_back({comments_.size(), comment.size()});
    comments_.append(comment);
}

void EntryTable::HoldTerms(std::unique_ptr<TermTable> terms)
{
    // Counting reads the text, which decides its encoding.
    terms->EntryCount();
    Clear(terms->Encoding());
    terms_ = std::move(terms);
}

void EntryTable::Reserve(std::size_t entries, std::size_t bytes)
{
    text_.reserve(bytes + 2 * entries);
    entries_.reserve(entries);
    commentSpans_.reserve(entries);
}

std::string_view EntryTable::First(std::size_t i) const
{
    if (terms_)
        return terms_->LeftFields(static_cast<int32_t>(i));
    return {text_.data() + entries_[i].left, entries_[i].leftLength};
}

std::string_view EntryTable::Second(std::size_t i) const
{
    if (terms_)
        return terms_->RightFields(static_cast<int32_t>(i));
    return {text_.data() + entries_[i].right, entries_[i].rightLength};
}

std::string_view EntryTable::Comment(std::size_t i) const
{
    if (terms_)
        return {};
    return {comments_.data() + commentSpans_[i].offset, commentSpans_[i].length};
}

std::string_view EntryTable::CommentOf(std::string_view first) const
{
    if (entries_.empty() || first.data() < text_.data() ||
        first.data() >= text_.data() + text_.size())
        return {};
    const auto at = static_cast<std::uint64_t>(first.data() - text_.data());
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), at,
        [](const TermTable::Entry& e, std::uint64_t offset) { return e.left < offset; });
    if (it == entries_.end() || it->left != at)
        return {};
    return Comment(static_cast<std::size_t>(it - entries_.begin()));
}

namespace detail {

void ScanEntries(const EntryTable& table, const Pass& pass, SearchState& state,
                 const EntryHitReceiver& receiver)
{
    if (table.entries_.empty() || Cancelled(state))
        return;
    // The passes only read the entries' bytes.
    const Chunk chunk{const_cast<char*>(table.text_.data()), &table.entries_, nullptr};
    pass.ScanChunk(
        chunk, [&](char* left, std::uint32_t leftLength, char* right, std::uint32_t rightLength) {
            // The table is scanned whole; a search given up hands on nothing
            // more.
            if (Cancelled(state))
                return;
            const std::string_view first(left, leftLength);
            receiver(state.HitCount++, first, {right, rightLength}, table.CommentOf(first));
        });
}

void ScanLongEntry(std::string_view first, std::string_view second, std::string_view comment,
                   const Pass& pass, SearchState& state, const EntryHitReceiver& receiver)
{
    if (Cancelled(state))
        return;
    // Each field alone where it lies, the other empty in its place: the
    // fields need not be neighbours, nor in order.
    bool hit = false;
    const auto scan = [&](std::string_view field, bool left) {
        std::vector<TermTable::Entry> entries(1);
        TermTable::Entry& e = entries.front();
        (left ? e.leftLength : e.rightLength) = static_cast<std::uint32_t>(field.size());
        if (left)
            e.right = field.size();
        const Chunk chunk{const_cast<char*>(field.data()), &entries, nullptr};
        pass.ScanChunk(chunk, [&](char*, std::uint32_t, char*, std::uint32_t) { hit = true; });
    };
    scan(first, true);
    if (!hit)
        scan(second, false);
    if (hit && !Cancelled(state))
        receiver(state.HitCount++, first, second, comment);
}

} // namespace detail

LoadStatus SearchEntries(const EntryTable& table, SearchState& state, HitReceiver receiver,
                         SearchTextHook textFor)
{
    if (const TermTable* terms = table.HeldTerms())
        return SearchTerms(*terms, state, receiver, textFor);
    if (textFor.call)
        textFor.call(textFor.context, table.Encoding(), state);
    const EntryHitReceiver hit = [&](int64_t row, std::string_view first, std::string_view second,
                                     std::string_view) { receiver(row, first, second); };
    detail::RunSearchRounds(state, table.Encoding(), [&](const detail::Pass& pass) {
        detail::ScanEntries(table, pass, state, hit);
    });
    return detail::CancelledStatus(state);
}

} // namespace glossik
