#include "glossik/TermSearch.h"

#include "TermParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace glossik {

using detail::Entry;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenTermFile(const std::string& name)
{
    std::error_code ec;
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (std::filesystem::is_directory(name, ec)) {
        errno = EISDIR;
        return nullptr;
    }
    File f(std::fopen(name.c_str(), "rb"));
    if (f)
        std::setvbuf(f.get(), nullptr, _IONBF, 0); // we read in large blocks ourselves
    return f;
}

// One pass's test of an entry, prepared once per pass.
class Matcher {
public:
    Matcher(const std::string& text, bool prefix)
        : text_(text), lowered_(prefix ? cp932::Lowered(text) : std::string()), prefix_(prefix)
    {
    }

    bool operator()(std::string_view left, std::string_view right) const
    {
        if (text_.empty())
            return false;
        if (prefix_)
            return LoweredPrefixEquals(right) ||
                   (left.size() >= text_.size() &&
                    std::memcmp(left.data(), text_.data(), text_.size()) == 0);
        return detail::ContainsAt(right, text_) || detail::ContainsAt(left, text_);
    }

private:
    // The field's first n bytes, lower-cased, equal the lower-cased text; a cut
    // through a double-byte character leaves its lead byte as it is.
    bool LoweredPrefixEquals(std::string_view field) const
    {
        const std::size_t n = lowered_.size();
        if (field.size() < n)
            return false;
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

    const std::string& text_;
    std::string lowered_;
    bool prefix_;
};

// Runs one search: a single pass in prefix mode; in regular mode further
// passes with the text cut to whole characters of at most 6, then 4 bytes,
// only while nothing was found.
template <class RunPass> void RunSearch(SearchState& state, RunPass&& runPass)
{
    state.HitCount = 0;
    const bool prefix = state.PrefixMode != 0;
    runPass(Matcher(state.SearchText, prefix));
    if (prefix)
        return;
    for (std::size_t limit : {std::size_t{6}, std::size_t{4}}) {
        if (state.HitCount != 0 || state.SearchText.size() <= limit)
            continue;
        state.SearchText.resize(cp932::WholeCharPrefix(state.SearchText, limit));
        runPass(Matcher(state.SearchText, false));
    }
}

} // namespace

TermTable::TermTable() : buffer_(std::make_unique<detail::GrowBuffer>()) {}
TermTable::~TermTable() = default;

std::string_view TermTable::LeftFields(int32_t i) const
{
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    return {buffer_->data.get() + e.left, e.leftLength};
}

std::string_view TermTable::RightFields(int32_t i) const
{
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    return {buffer_->data.get() + e.right, e.rightLength};
}

void TermTable::Parse(std::size_t size)
{
    entries_.clear();
    detail::ParseEntries(buffer_->data.get(), detail::TextEnd(buffer_->data.get(), size), true, 0,
                         entries_);
    entryCount_ = static_cast<int32_t>(entries_.size());
}

LoadStatus TermTable::LoadTermFile(const std::string& termFileName)
{
    File f = OpenTermFile(termFileName);
    if (!f) {
        entries_.clear();
        entryCount_ = 0;
        return LoadStatus::CannotOpen;
    }
    std::error_code ec;
    const auto hint = std::filesystem::file_size(termFileName, ec);
    buffer_->Reserve(ec ? 1 << 16 : static_cast<std::size_t>(hint) + 1, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == buffer_->capacity)
            buffer_->Reserve(size + 1, size);
        const std::size_t got =
            std::fread(buffer_->data.get() + size, 1, buffer_->capacity - size, f.get());
        if (got == 0)
            break; // end of file, or a read error, which ends the load the same way
        size += got;
    }
    Parse(size);
    return LoadStatus::Loaded;
}

void TermTable::LoadTermBytes(std::string_view bytes)
{
    buffer_->Reserve(bytes.size() + 1, 0);
    if (!bytes.empty())
        std::memcpy(buffer_->data.get(), bytes.data(), bytes.size());
    Parse(bytes.size());
}

void SearchTerms(const TermTable& table, SearchState& state, HitReceiver receiver)
{
    const char* base = table.buffer_->data.get();
    RunSearch(state, [&](const Matcher& matches) {
        for (const Entry& e : table.entries_) {
            const std::string_view left(base + e.left, e.leftLength);
            const std::string_view right(base + e.right, e.rightLength);
            if (matches(left, right))
                receiver(state.HitCount++, left, right);
        }
    });
}

LoadStatus SearchTermFile(const std::string& termFileName, SearchState& state, HitReceiver receiver)
{
    File f = OpenTermFile(termFileName);
    if (!f) {
        state.HitCount = 0;
        return LoadStatus::CannotOpen;
    }
    // Small enough to stay warm in the cache and cheap to touch once; grows
    // only for an entry longer than itself.
    detail::GrowBuffer chunk;
    chunk.Reserve(256 * 1024, 0);
    std::vector<Entry> entries;
    RunSearch(state, [&](const Matcher& matches) {
        std::rewind(f.get());
        std::size_t kept = 0;
        bool atEnd = false;
        while (!atEnd) {
            if (kept == chunk.capacity)
                chunk.Reserve(kept + 1, kept);
            const std::size_t got =
                std::fread(chunk.data.get() + kept, 1, chunk.capacity - kept, f.get());
            std::size_t size = kept + detail::TextEnd(chunk.data.get() + kept, got);
            atEnd = got == 0 || size < kept + got;
            entries.clear();
            const std::size_t used =
                detail::ParseEntries(chunk.data.get(), size, atEnd, 0, entries);
            const char* base = chunk.data.get();
            for (const Entry& e : entries) {
                const std::string_view left(base + e.left, e.leftLength);
                const std::string_view right(base + e.right, e.rightLength);
                if (matches(left, right))
                    receiver(state.HitCount++, left, right);
            }
            kept = size - used;
            std::memmove(chunk.data.get(), chunk.data.get() + used, kept);
        }
    });
    return LoadStatus::Loaded;
}

} // namespace glossik
