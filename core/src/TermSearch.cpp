#include "glossik/TermSearch.h"

#include "ChunkIndex.h"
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

// The table load reads the whole file into memory, so it takes regular
// files only: a FIFO would block the window and a device may never end. The
// streaming search reads pipes as other command-line tools do.
File OpenTermFile(const std::string& name, bool regularOnly = false)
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
    if (regularOnly && std::filesystem::exists(name, ec) &&
        !std::filesystem::is_regular_file(name, ec)) {
        errno = EINVAL;
        return nullptr;
    }
    File f(std::fopen(name.c_str(), "rb"));
    if (f)
        std::setvbuf(f.get(), nullptr, _IONBF, 0); // we read in large blocks ourselves
    return f;
}

// How often a byte stands in a typical glossary, roughly: the rarest byte of
// the search text is the one to look for with memchr.
int Commonness(unsigned char b)
{
    if ((b >= 'a' && b <= 'z') || b == ' ' || b == '_')
        return 3;
    if (b == 0x81 || b == 0x82 || b == 0x83 || (b >= 0x88 && b <= 0x9F))
        return 2;
    return 1;
}

// A run of whole entries in a buffer: cut into entries, or only indexed.
struct Chunk {
    char* base;
    const std::vector<Entry>* entries; // null when only indexed
    const detail::ChunkIndex* index;
};

// Whether a search may run on the index instead of entries: a regular search
// for a text without "_" or blank, whose occurrences are the same before and
// after the underscore pass.
bool Indexable(const SearchState& state)
{
    return state.PrefixMode == 0 && state.SearchText.find_first_of(" _") == std::string::npos;
}

// One pass of a search, prepared once: the text, and for prefix search its
// lower-cased form.
class Pass {
public:
    Pass(const std::string& text, bool prefix)
        : text_(text), lowered_(prefix ? cp932::Lowered(text) : std::string()), prefix_(prefix)
    {
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (Commonness(static_cast<unsigned char>(text_[i])) <
                Commonness(static_cast<unsigned char>(text_[anchor_])))
                anchor_ = i;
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

    // Calls deliver(left, leftLength, right, rightLength) for each hit.
    template <class Deliver> void ScanChunk(const Chunk& chunk, Deliver&& deliver) const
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
        detail::ScanIndexed(
            base, *chunk.index, text_, anchor_,
            [&](std::uint64_t, detail::ChunkIndex::Span left, detail::ChunkIndex::Span right) {
                deliver(base + left.begin, static_cast<std::uint32_t>(left.end - left.begin),
                        base + right.begin, static_cast<std::uint32_t>(right.end - right.begin));
            });
    }

private:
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
               cp932::IsCharBoundary({base + field, length}, at - field);
    }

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
    std::size_t anchor_ = 0;
};

// Runs one search: a single pass in prefix mode; in regular mode further
// passes with the text cut to whole characters of at most 6, then 4 bytes,
// only while nothing was found.
template <class RunPass> void RunSearch(SearchState& state, RunPass&& runPass)
{
    state.HitCount = 0;
    const bool prefix = state.PrefixMode != 0;
    runPass(Pass(state.SearchText, prefix));
    if (prefix)
        return;
    for (std::size_t limit : {std::size_t{6}, std::size_t{4}}) {
        if (state.HitCount != 0 || state.SearchText.size() <= limit)
            continue;
        state.SearchText.resize(cp932::WholeCharPrefix(state.SearchText, limit));
        runPass(Pass(state.SearchText, false));
    }
}

} // namespace

TermTable::TermTable()
    : buffer_(std::make_unique<detail::GrowBuffer>()),
      index_(std::make_unique<detail::ChunkIndex>())
{
}
TermTable::~TermTable() = default;

std::string_view TermTable::LeftFields(int32_t i) const
{
    EnsureEntries();
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    return {buffer_->data.get() + e.left, e.leftLength};
}

std::string_view TermTable::RightFields(int32_t i) const
{
    EnsureEntries();
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    char* field = buffer_->data.get() + e.right;
    // The underscore pass is idempotent, so a field may take it again.
    if (!blanked_)
        detail::UnderscoresToBlanks(field, e.rightLength);
    return {field, e.rightLength};
}

void TermTable::EnsureEntries() const
{
    if (parsed_)
        return;
    entries_.clear();
    detail::ParseEntries(buffer_->data.get(), textSize_, true, 0, entries_, false);
    if (Oversized(entries_.capacity() * sizeof(Entry), entries_.size() * sizeof(Entry)))
        entries_.shrink_to_fit();
    parsed_ = true;
}

std::size_t TermTable::ReservedBytes() const
{
    return buffer_->capacity + index_->ReservedBytes() + entries_.capacity() * sizeof(Entry);
}

void TermTable::ReleaseLargeBuffers()
{
    if (Oversized(entries_.capacity() * sizeof(Entry), 0)) {
        std::vector<Entry>().swap(entries_);
        parsed_ = false;
    }
    if (Oversized(index_->ReservedBytes(), 0)) {
        index_->Release();
        indexed_ = false;
    }
    if (Oversized(buffer_->capacity, 0)) {
        buffer_->Release();
        ForgetText();
    }
}

void TermTable::ForgetText()
{
    textSize_ = 0;
    index_->Release();
    indexed_ = false;
    std::vector<Entry>().swap(entries_);
    parsed_ = true;
    blanked_ = true;
}

void TermTable::EnsureBlanks() const
{
    if (blanked_)
        return;
    EnsureEntries();
    for (const Entry& e : entries_)
        detail::UnderscoresToBlanks(buffer_->data.get() + e.right, e.rightLength);
    blanked_ = true;
}

void TermTable::Parse(std::size_t size)
{
    // Plain text is only indexed: a regular search runs on the index, and
    // the entries are cut out when something asks for them. The underscore
    // pass waits until a second field is asked for, or a search text with
    // "_" or a blank needs them all.
    textSize_ = detail::TextEnd(buffer_->data.get(), size);
    parsed_ = false;
    blanked_ = false;
    indexed_ = index_->Build(buffer_->data.get(), textSize_, true);
    if (indexed_) {
        entryCount_ = static_cast<int32_t>(index_->EntryCount());
        // Entries of an earlier, larger file are not worth keeping for this one.
        if (Oversized(entries_.capacity() * sizeof(Entry),
                      static_cast<std::size_t>(entryCount_) * sizeof(Entry)))
            std::vector<Entry>().swap(entries_);
    } else {
        EnsureEntries();
        entryCount_ = static_cast<int32_t>(entries_.size());
    }
}

LoadStatus TermTable::LoadTermFile(const std::string& termFileName)
{
    try {
        return LoadTermFileOrThrow(termFileName);
    } catch (...) {
        // Out of memory half-way: the buffer may be new, so nothing of the
        // old file may be read any more.
        ForgetText();
        entryCount_ = 0;
        throw;
    }
}

LoadStatus TermTable::LoadTermFileOrThrow(const std::string& termFileName)
{
    File f = OpenTermFile(termFileName, true);
    if (!f) {
        Parse(0);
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
    try {
        buffer_->Reserve(bytes.size() + 1, 0);
    } catch (...) {
        ForgetText();
        entryCount_ = 0;
        throw;
    }
    if (!bytes.empty())
        std::memcpy(buffer_->data.get(), bytes.data(), bytes.size());
    Parse(bytes.size());
}

void SearchTerms(const TermTable& table, SearchState& state, HitReceiver receiver)
{
    const bool indexable = Indexable(state);
    if (!indexable && state.SearchText.find_first_of(" _") != std::string::npos)
        table.EnsureBlanks();
    Chunk chunk{table.buffer_->data.get(), nullptr, nullptr};
    if (indexable && table.indexed_) {
        chunk.index = table.index_.get();
    } else {
        table.EnsureEntries();
        chunk.entries = &table.entries_;
    }
    RunSearch(state, [&](const Pass& pass) {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
            if (!table.blanked_)
                detail::UnderscoresToBlanks(right, rightLength);
            receiver(state.HitCount++, {left, leftLength}, {right, rightLength});
        });
    });
}

namespace {

// Streams the term file from offset on through a small buffer, handing each
// run of whole entries to chunkDone(chunk, offsetOfBase).
class TermStream {
public:
    // With indexable true, plain chunks are only indexed and the underscore
    // pass is left to the caller, which runs it on the hits.
    TermStream(std::FILE* f, bool indexable) : file_(f), indexable_(indexable)
    {
        // Small enough to stay in the cache and cheap to touch once; grows only
        // for an entry longer than itself.
        chunk_.Reserve(128 * 1024, 0);
    }

    template <class ChunkDone> void Run(long offset, ChunkDone&& chunkDone)
    {
        if (std::fseek(file_, offset, SEEK_SET) != 0)
            return;
        std::size_t kept = 0;
        bool atEnd = false;
        while (!atEnd) {
            if (kept == chunk_.capacity)
                chunk_.Reserve(kept + 1, kept);
            char* data = chunk_.data.get();
            const std::size_t got = std::fread(data + kept, 1, chunk_.capacity - kept, file_);
            const std::size_t size = kept + detail::TextEnd(data + kept, got);
            atEnd = got == 0 || size < kept + got; // end of file, read error or Ctrl-Z
            std::size_t used;
            if (indexable_ && index_.Build(data, size, atEnd)) {
                used = index_.Used();
                if (index_.EntryCount() != 0)
                    chunkDone(Chunk{data, nullptr, &index_}, offset);
            } else {
                entries_.clear();
                used = detail::ParseEntries(data, size, atEnd, 0, entries_, !indexable_);
                if (!entries_.empty())
                    chunkDone(Chunk{data, &entries_, nullptr}, offset);
            }
            offset += static_cast<long>(used);
            kept = size - used;
            std::memmove(data, data + used, kept);
        }
    }

private:
    std::FILE* file_;
    bool indexable_;
    detail::GrowBuffer chunk_;
    std::vector<Entry> entries_;
    detail::ChunkIndex index_;
};

} // namespace

LoadStatus SearchTermFile(const std::string& termFileName, SearchState& state, HitReceiver receiver)
{
    File f = OpenTermFile(termFileName);
    state.HitCount = 0;
    if (!f)
        return LoadStatus::CannotOpen;
    // A text with "_" or a blank needs the underscore pass on every second
    // field; any other text finds the same occurrences without it, and only
    // the hits get it.
    const bool lazyBlanks = state.SearchText.find_first_of(" _") == std::string::npos;
    TermStream stream(f.get(), Indexable(state));
    auto deliverAll = [&](const Pass& pass) {
        return [&](const Chunk& chunk, long) {
            pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                      std::uint32_t rightLength) {
                if (lazyBlanks)
                    detail::UnderscoresToBlanks(right, rightLength);
                receiver(state.HitCount++, {left, leftLength}, {right, rightLength});
            });
        };
    };
    if (state.PrefixMode != 0) {
        stream.Run(0, deliverAll(Pass(state.SearchText, true)));
        return LoadStatus::Loaded;
    }

    // The fallback's shorter texts are looked for during the first read too,
    // noting where each first finds something, so that a retry reads only
    // from there on, or not at all.
    std::string texts[3] = {state.SearchText};
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::size_t limit = k == 1 ? 6 : 4;
        texts[k] = texts[k - 1].size() > limit
                       ? texts[k - 1].substr(0, cp932::WholeCharPrefix(texts[k - 1], limit))
                       : texts[k - 1];
    }
    const Pass passes[3] = {Pass(texts[0], false), Pass(texts[1], false), Pass(texts[2], false)};
    long firstFound[3] = {-1, -1, -1};
    stream.Run(0, [&](const Chunk& chunk, long offset) {
        deliverAll(passes[0])(chunk, offset);
        for (int k : {1, 2}) {
            if (state.HitCount != 0 || firstFound[k] >= 0 || texts[k] == texts[k - 1])
                continue;
            bool found = false;
            passes[k].ScanChunk(chunk,
                                [&](char*, std::uint32_t, char*, std::uint32_t) { found = true; });
            if (found)
                firstFound[k] = offset;
        }
    });
    for (int k : {1, 2}) {
        if (state.HitCount != 0)
            break;
        if (texts[k] == texts[k - 1])
            continue;
        state.SearchText = texts[k];
        if (firstFound[k] >= 0)
            stream.Run(firstFound[k], deliverAll(passes[k]));
    }
    return LoadStatus::Loaded;
}

} // namespace glossik
