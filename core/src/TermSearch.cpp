#include "glossik/TermSearch.h"

#include "ChunkIndex.h"
#include "TermParser.h"
#include "TextForms.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // One stat for both checks; a name it cannot stat is left to fopen,
    // whose errno says why.
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        if (regularOnly && !S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return nullptr;
        }
    }
    File f(std::fopen(name.c_str(), "rb"));
    if (f)
        std::setvbuf(f.get(), nullptr, _IONBF, 0); // we read in large blocks ourselves
    return f;
}

// How often a byte stands in a typical glossary, roughly: the rarest byte of
// the search text is the one to look for with memchr.
int Commonness(unsigned char b, TextEncoding encoding)
{
    if ((b >= 'a' && b <= 'z') || b == ' ' || b == '_')
        return 3;
    if (encoding == TextEncoding::Utf8) // kana, other leading bytes, kana's second bytes
        return b == 0xE3 ? 3 : (b >= 0xC2 && b <= 0xEF) || (b >= 0x80 && b <= 0x83) ? 2 : 1;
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

// Whether a search may run on the index instead of entries: a text without
// "_" or blank, whose occurrences are the same before and after the
// underscore pass.
bool Indexable(const SearchState& state)
{
    return state.SearchText.find_first_of(" _") == std::string::npos;
}

// A text of whole characters one of which has another code too is matched
// on a copy of the bytes with every such character under one code; any
// other text, the usual case, on the bytes as they are.
bool NeedsCanonical(const std::string& text, TextEncoding encoding)
{
    // UTF-8 has one code for each of these characters already.
    return encoding == TextEncoding::Cp932 && cp932::HoldsTwin(text) &&
           cp932::IsCharBoundary(text, text.size());
}

std::string Canonical(std::string text)
{
    cp932::CanonicalInPlace(text.data(), text.size());
    return text;
}

// The fallback's cuts count a text's length as code page 932 does, whatever
// it is stored in.
std::size_t CountedLength(std::string_view text, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? utf8::CountedLength(text) : text.size();
}

std::size_t WholeCharPrefix(std::string_view text, std::size_t limit, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? utf8::WholeCharPrefix(text, limit)
                                          : cp932::WholeCharPrefix(text, limit);
}

// The mark at the start of head that goes with requested (the one found,
// for Detect), and the encoding: for Detect without a mark, Detect again
// when head is not the whole text, which then has to be checked as UTF-8.
FileEncoding ResolveMark(std::string_view head, FileEncoding requested, bool whole,
                         std::size_t& mark, bool& bigEndian)
{
    mark = 0;
    bigEndian = head.starts_with("\xFE\xFF");
    const bool utf8Mark = head.starts_with("\xEF\xBB\xBF");
    const bool utf16Mark = bigEndian || head.starts_with("\xFF\xFE");
    switch (requested) {
    case FileEncoding::Cp932:
        return requested;
    case FileEncoding::Utf8:
        mark = utf8Mark ? 3 : 0;
        return requested;
    case FileEncoding::Utf16:
        mark = utf16Mark ? detail::kUtf16MarkLength : 0;
        return requested;
    case FileEncoding::Detect:
        break;
    }
    if (utf8Mark || utf16Mark || whole)
        return DetectFileEncoding(head, mark);
    return FileEncoding::Detect;
}

// One pass of a search, prepared once: the text, and for prefix search its
// lower-cased form.
class Pass {
public:
    Pass(const std::string& text, bool prefix, TextEncoding encoding)
        : canonical_(NeedsCanonical(text, encoding)),
          canonicalText_(canonical_ ? Canonical(text) : std::string()),
          text_(canonical_ ? std::string_view(canonicalText_) : std::string_view(text)),
          lowered_(!prefix                          ? std::string()
                   : encoding == TextEncoding::Utf8 ? utf8::Lowered(text_)
                                                    : cp932::Lowered(text_)),
          prefix_(prefix), encoding_(encoding)
    {
        if (prefix && !text_.empty())
            FindFirstBytes();
        auto commonness = [&](std::size_t i) {
            return Commonness(static_cast<unsigned char>(text_[i]), encoding);
        };
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (commonness(i) < commonness(anchor_))
                anchor_ = i;
        // Two bytes side by side are far rarer than one: the index's probe
        // looks for the rarest pair.
        for (std::size_t i = 1; i + 1 < text_.size(); ++i)
            if (commonness(i) + commonness(i + 1) < commonness(pairAt_) + commonness(pairAt_ + 1))
                pairAt_ = i;
    }
    // text_ may look into canonicalText_.
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    std::string_view Text() const { return text_; }
    TextEncoding Encoding() const { return encoding_; }

    // What a streamed chunk's index should pick out for this pass: nothing
    // for a text matched on a copy in other codes, whose bytes the index does
    // not see.
    detail::Probe StreamProbe() const
    {
        if (canonical_ || text_.empty())
            return {};
        if (prefix_)
            return anyFirst_ ? detail::Probe{}
                             : detail::Probe{detail::Probe::Kind::FieldStart, first_[0], first_[1]};
        return detail::ProbeFor(text_, pairAt_);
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
        if (canonical_)
            ScanCanonical(chunk, deliver);
        else
            ScanBytes(chunk, deliver, true);
    }

private:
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
            detail::ScanFieldStarts(
                base, *chunk.index, first_[0], first_[1], anyFirst_, trustProbe,
                [&](detail::ChunkIndex::Span field, bool second) {
                    const std::string_view bytes(base + field.begin, field.end - field.begin);
                    return second ? LoweredPrefixEquals(bytes)
                                  : bytes.substr(0, text_.size()) == text_;
                },
                [&](std::uint64_t, detail::ChunkIndex::Span left, detail::ChunkIndex::Span right) {
                    deliver(base + left.begin, static_cast<std::uint32_t>(left.end - left.begin),
                            base + right.begin,
                            static_cast<std::uint32_t>(right.end - right.begin));
                });
            return;
        }
        detail::ScanIndexed(
            base, *chunk.index, text_, anchor_, pairAt_, encoding_, trustProbe,
            [&](std::uint64_t, detail::ChunkIndex::Span left, detail::ChunkIndex::Span right) {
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
    [[gnu::noinline]] bool Utf8LoweredPrefixEquals(std::string_view field) const
    {
        const std::size_t n = lowered_.size();
        char head[64];
        std::string longHead;
        char* h = head;
        if (n > sizeof head) {
            longHead.assign(field.substr(0, n));
            h = longHead.data();
        } else {
            std::memcpy(head, field.data(), n);
        }
        utf8::LowerInPlace(h, n);
        return std::memcmp(h, lowered_.data(), n) == 0;
    }

    // The bytes a field a prefix search finds can start with: the text's
    // first byte for the first field, and for the second those whose
    // character lower-cases to the lowered text's first byte (A-Z and a-z; a
    // code page 932 letter keeps its lead byte, a UTF-8 Greek or Cyrillic one
    // may not). Should that ever take more than two bytes, every field start
    // is a candidate.
    void FindFirstBytes()
    {
        const unsigned char want = static_cast<unsigned char>(lowered_[0]);
        const bool pair = text_.size() > 1; // a lone lead byte is compared as it is
        std::vector<char> found{text_[0]};
        for (unsigned b = 0x21; b < 256; ++b) {
            bool fits = false;
            if (pair && (encoding_ == TextEncoding::Utf8
                             ? b >= 0xC0
                             : cp932::IsLeadByte(static_cast<unsigned char>(b)))) {
                for (unsigned t = 0; t < 256 && !fits; ++t) {
                    char code[2] = {static_cast<char>(b), static_cast<char>(t)};
                    Lower(code, 2);
                    fits = static_cast<unsigned char>(code[0]) == want;
                }
            } else {
                char code = static_cast<char>(b);
                Lower(&code, 1);
                fits = static_cast<unsigned char>(code) == want;
            }
            if (fits && static_cast<char>(b) != text_[0])
                found.push_back(static_cast<char>(b));
        }
        first_[0] = found[0];
        first_[1] = found.size() > 1 ? found[1] : found[0];
        anyFirst_ = found.size() > 2;
    }

    void Lower(char* text, std::size_t size) const
    {
        if (encoding_ == TextEncoding::Utf8)
            utf8::LowerInPlace(text, size);
        else
            cp932::LowerInPlace(text, size);
    }

    bool canonical_;
    std::string canonicalText_;
    std::string_view text_;
    std::string lowered_;
    bool prefix_;
    TextEncoding encoding_;
    mutable std::string scratch_; // the canonical copy of a chunk
    std::size_t anchor_ = 0;      // the rarest byte, for memchr
    std::size_t pairAt_ = 0;      // the rarest pair of bytes, for the index's probe
    char first_[2] = {0, 0};
    bool anyFirst_ = false;
};

// Runs one search: a single pass in prefix mode; in regular mode further
// passes with the text cut to whole characters of at most 6, then 4 bytes,
// only while nothing was found.
template <class RunPass>
void RunSearch(SearchState& state, TextEncoding encoding, RunPass&& runPass)
{
    state.HitCount = 0;
    state.Encoding = encoding;
    const bool prefix = state.PrefixMode != 0;
    runPass(Pass(state.SearchText, prefix, encoding));
    if (prefix)
        return;
    for (std::size_t limit : {std::size_t{6}, std::size_t{4}}) {
        if (state.HitCount != 0 || CountedLength(state.SearchText, encoding) <= limit)
            continue;
        state.SearchText.resize(WholeCharPrefix(state.SearchText, limit, encoding));
        runPass(Pass(state.SearchText, false, encoding));
    }
}

} // namespace

namespace {
LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor, bool mayRepeat = false);
bool CheckRegular(int fd, std::int64_t offset, detail::Utf8Check& check, std::int64_t limit,
                  bool& whole);
// How far ahead of the search a regular file's encoding is looked for.
constexpr std::int64_t kJudgedAhead = std::int64_t{1} << 14;
} // namespace

TermTable::TermTable()
    : buffer_(std::make_unique<detail::GrowBuffer>()),
      index_(std::make_unique<detail::ChunkIndex>())
{
}
TermTable::~TermTable()
{
    ClosePending();
}

void TermTable::ClosePending() const
{
    if (pending_)
        std::fclose(pending_);
    pending_ = nullptr;
}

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
        detail::UnderscoresToBlanks(field, e.rightLength, encoding_);
    return {field, e.rightLength};
}

void TermTable::EnsureEntries() const
{
    ReadPending();
    if (parsed_)
        return;
    entries_.clear();
    detail::ParseEntries(buffer_->data.get(), textSize_, true, 0, entries_, false, encoding_);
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
        detail::UnderscoresToBlanks(buffer_->data.get() + e.right, e.rightLength, encoding_);
    blanked_ = true;
}

void TermTable::Parse(std::size_t size, FileEncoding requested)
{
    std::size_t mark = 0;
    bool bigEndian = false;
    const FileEncoding found =
        ResolveMark({buffer_->data.get(), size}, requested, true, mark, bigEndian);
    encoding_ = found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    if (found == FileEncoding::Utf16) {
        // Rare enough to take a copy: the search then sees UTF-8.
        std::string text;
        text.reserve(size + size / 2);
        detail::Utf16ToUtf8 convert(bigEndian);
        convert.Feed(buffer_->data.get() + mark, size - mark, text);
        convert.Finish(text);
        buffer_->Reserve(text.size() + 1, 0);
        std::memcpy(buffer_->data.get(), text.data(), text.size());
        size = text.size();
    } else if (mark != 0) {
        std::memmove(buffer_->data.get(), buffer_->data.get() + mark, size - mark);
        size -= mark;
    }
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

LoadStatus TermTable::LoadTermFile(const std::string& termFileName, FileEncoding encoding)
{
    try {
        return LoadTermFileOrThrow(termFileName, encoding);
    } catch (...) {
        // Out of memory half-way: the buffer may be new, so nothing of the
        // old file may be read any more.
        ForgetText();
        entryCount_ = 0;
        throw;
    }
}

LoadStatus TermTable::LoadTermFileOrThrow(const std::string& termFileName, FileEncoding encoding)
{
    ClosePending();
    File f = OpenTermFile(termFileName, true);
    if (!f) {
        Parse(0, FileEncoding::Cp932);
        return LoadStatus::CannotOpen;
    }
    if (encoding != FileEncoding::Utf16) {
        // The text waits; only its encoding is looked for now. UTF-16, rare,
        // is read and turned into UTF-8 at once.
        const int fd = ::fileno(f.get());
        char mark[3];
        ssize_t got;
        while ((got = ::pread(fd, mark, sizeof mark, 0)) < 0 && errno == EINTR) {
        }
        std::size_t markLength = 0;
        bool bigEndian = false;
        const FileEncoding found =
            ResolveMark(std::string_view(mark, got > 0 ? static_cast<std::size_t>(got) : 0),
                        encoding, false, markLength, bigEndian);
        struct stat st {};
        timespec now{};
        pendingIdentity_ = {};
        // A file changed in the last seconds may change again within the
        // same time stamp, unseen: its verdict is not kept.
        if (found == FileEncoding::Detect && ::fstat(fd, &st) == 0 &&
            ::clock_gettime(CLOCK_REALTIME, &now) == 0 && st.st_ctim.tv_sec + 2 < now.tv_sec &&
            st.st_mtim.tv_sec + 2 < now.tv_sec)
            pendingIdentity_ = {
                static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                static_cast<int64_t>(st.st_size),
                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
        if (found != FileEncoding::Utf16) {
            pendingEncoding_ = encoding;
            if (found == FileEncoding::Detect && pendingIdentity_.size >= 0 &&
                pendingIdentity_ == judgedIdentity_) {
                // Searched whole before and not changed since (not even
                // touched): its encoding is known.
                encoding_ = judgedEncoding_;
                pendingEncoding_ =
                    encoding_ == TextEncoding::Utf8 ? FileEncoding::Utf8 : FileEncoding::Cp932;
            } else if (found == FileEncoding::Detect) {
                detail::Utf8Check check;
                bool whole = false;
                const bool utf8 = CheckRegular(fd, 0, check, kJudgedAhead, whole) &&
                                  check.Valid() && check.Multibyte() &&
                                  (!whole || check.ValidWhole());
                encoding_ = utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
            } else {
                encoding_ = found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
            }
            // The last text's buffers stay for a later read: fresh memory
            // costs more to touch than the read itself.
            textSize_ = 0;
            indexed_ = false;
            entries_.clear();
            parsed_ = true;
            blanked_ = true;
            entryCount_ = 0;
            pending_ = f.release();
            return LoadStatus::Loaded;
        }
    }
    ReadWhole(f.get(), encoding);
    return LoadStatus::Loaded;
}

void TermTable::ReadWhole(std::FILE* f, FileEncoding encoding)
{
    struct stat st {};
    const bool sized = ::fstat(::fileno(f), &st) == 0 && st.st_size > 0;
    buffer_->Reserve(sized ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == buffer_->capacity)
            buffer_->Reserve(size + 1, size);
        const std::size_t got =
            std::fread(buffer_->data.get() + size, 1, buffer_->capacity - size, f);
        if (got == 0)
            break; // end of file, or a read error, which ends the load the same way
        size += got;
    }
    Parse(size, encoding);
}

void TermTable::ReadPending() const
{
    if (!pending_)
        return;
    auto* self = const_cast<TermTable*>(this); // the text was loaded, only not read yet
    File f(pending_);
    pending_ = nullptr;
    try {
        if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
            self->Parse(0, FileEncoding::Cp932);
            return;
        }
        self->ReadWhole(f.get(), pendingEncoding_);
    } catch (...) {
        self->ForgetText();
        self->entryCount_ = 0;
        throw;
    }
}

void TermTable::LoadTermBytes(std::string_view bytes, FileEncoding encoding)
{
    ClosePending();
    try {
        buffer_->Reserve(bytes.size() + 1, 0);
    } catch (...) {
        ForgetText();
        entryCount_ = 0;
        throw;
    }
    if (!bytes.empty())
        std::memcpy(buffer_->data.get(), bytes.data(), bytes.size());
    Parse(bytes.size(), encoding);
}

void SearchTerms(const TermTable& table, SearchState& state, HitReceiver receiver,
                 SearchTextHook textFor)
{
    if (table.pending_) {
        // Streamed from the file, as the companion does: the same answers,
        // without holding the text. A read error ends the search as it
        // would have ended the load.
        const int fd = ::fileno(table.pending_);
        state.HitCount = 0;
        if (::lseek(fd, 0, SEEK_SET) == 0 &&
            SearchInput(fd, state, receiver, HitDetail::Fields, table.pendingEncoding_, textFor,
                        true) == LoadStatus::Loaded &&
            table.pendingEncoding_ == FileEncoding::Detect && table.pendingIdentity_.size >= 0) {
            table.judgedIdentity_ = table.pendingIdentity_;
            table.judgedEncoding_ = state.Encoding;
        }
        table.encoding_ = state.Encoding;
        return;
    }
    if (textFor.call)
        textFor.call(textFor.context, table.encoding_, state);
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
    // Until the underscore pass has run over the whole table, a hit's second
    // field is shown from a copy: blanks written into the text itself would
    // split the field for a later parse of the same table.
    std::string shown;
    RunSearch(state, table.encoding_, [&](const Pass& pass) {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
            std::string_view second(right, rightLength);
            if (!table.blanked_ && second.find('_') != std::string_view::npos) {
                shown.assign(second);
                detail::UnderscoresToBlanks(shown.data(), rightLength, table.encoding_);
                second = shown;
            }
            receiver(state.HitCount++, {left, leftLength}, second);
        });
    });
}

namespace {

// Reads a term file as a stream of bytes: a regular file from any offset, its
// holes (which read as zero bytes) each handed on as a single zero byte, as a
// run of zero bytes means no more than one; anything else (a pipe, a FIFO, a
// terminal, a device) from where it stands, once.
class ByteSource {
public:
    explicit ByteSource(int fd) : fd_(fd)
    {
        struct stat st {};
        regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        holes_ = regular_;
        if (regular_) {
            size_ = st.st_size;
            // Standard input may stand anywhere in its file.
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            pos_ = at > 0 ? at : 0;
        }
    }

    // Whether the input can be read again from an earlier offset.
    bool Regular() const { return regular_; }
    // A regular file's size when it was opened; -1 for other input.
    std::int64_t Size() const { return size_; }
    // The file offset of the next byte Read returns (for other input, the
    // bytes read so far).
    std::int64_t Position() const { return pos_; }

    bool Seek(std::int64_t offset)
    {
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
            return false;
        pos_ = offset;
        nextHole_ = -1;
        return true;
    }

    // Whether the last Read returned a stand-in for a hole, not file bytes.
    bool Substituted() const { return substituted_; }

    // Fills up to max bytes at dst; 0 at the end of the file, -1 on an error
    // (errno tells which).
    std::int64_t Read(char* dst, std::size_t max)
    {
        substituted_ = false;
        if (prefixFd_ >= 0) {
            const ssize_t got = ::read(prefixFd_, dst, max);
            if (got < 0 && errno != EINTR)
                return -1;
            if (got > 0) {
                pos_ += got;
                return got;
            }
            if (got == 0)
                prefixFd_ = -1;
            return Read(dst, max);
        }
        if (prefixAt_ < prefix_.size()) {
            const std::size_t n = std::min(max, prefix_.size() - prefixAt_);
            std::memcpy(dst, prefix_.data() + prefixAt_, n);
            prefixAt_ += n;
            pos_ += static_cast<std::int64_t>(n);
            return static_cast<std::int64_t>(n);
        }
        if (holes_ && pos_ >= nextHole_) {
            const std::int64_t data = FindData();
            if (data > pos_) {
                if (!Seek(data))
                    return -1;
                *dst = '\0';
                substituted_ = true;
                return 1;
            }
            nextHole_ = holes_ ? FindHole() : INT64_MAX;
        }
        if (holes_ && nextHole_ > pos_)
            max = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(max), nextHole_ - pos_));
        for (;;) {
            const ssize_t got = ::read(fd_, dst, max);
            if (got >= 0) {
                pos_ += got;
                return got;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Another program set the pipe non-blocking: wait as a
                // blocking read would.
                pollfd ready{fd_, POLLIN, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                    return -1;
            } else if (errno != EINTR) {
                return -1;
            }
        }
    }

    // For input read once: bytes already taken from it, handed out again
    // before the rest; first those of the file at fd (read from its
    // offset to its end), then prefix.
    void PutBack(std::string prefix, int fd = -1)
    {
        prefix_ = std::move(prefix);
        prefixAt_ = 0;
        prefixFd_ = fd;
        pos_ = 0;
    }
    // Hands out every byte as the file holds it, a hole's zero bytes
    // included.
    void KeepHoles() { holes_ = false; }
    int Descriptor() const { return fd_; }

private:
    // Where the data after pos_ starts: pos_ itself when pos_ is not in a
    // hole, the end of the file when only a hole follows.
    std::int64_t FindData()
    {
        const off_t data = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_DATA);
        if (data >= 0)
            return data;
        struct stat st {};
        if (errno == ENXIO && ::fstat(fd_, &st) == 0)
            return std::max<std::int64_t>(pos_, st.st_size);
        holes_ = false; // a file system without holes, or /proc: read it as it comes
        ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
        return pos_;
    }

    std::int64_t FindHole()
    {
        const off_t hole = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_HOLE);
        // SEEK_HOLE moves the file position, so it goes back.
        if (hole <= pos_ || ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) < 0) {
            // At or past the end (pos_ is the end already), or no answer; a
            // hole right at pos_ here would mean the file changed under us.
            holes_ = false;
            ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
            return INT64_MAX;
        }
        return hole;
    }

    int fd_;
    bool regular_ = false;
    std::int64_t size_ = -1;
    bool holes_ = false;
    bool substituted_ = false;
    std::int64_t pos_ = 0;
    std::int64_t nextHole_ = -1;
    std::string prefix_;
    std::size_t prefixAt_ = 0;
    int prefixFd_ = -1;
};

// An unnamed scratch file in TMPDIR (or /tmp) that vanishes with the
// process, however it ends; null with errno set when none can be made.
std::FILE* OpenScratch()
{
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = std::string(dir) + "/glossik-search.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (!file && fd >= 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// Entries longer than this are judged as they stream by; also the window a
// long field is judged in.
std::size_t longEntryThreshold = 64 * 1024;
// Reads are never longer than this; only tests lower it.
std::size_t readLimit = SIZE_MAX;

enum class ByteKind { Field, Separator, CarriageReturn, Zero };

inline ByteKind KindOf(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x20:
        return ByteKind::Separator;
    case 0x0D:
        return ByteKind::CarriageReturn;
    case 0x00:
        return ByteKind::Zero;
    default:
        return ByteKind::Field;
    }
}

// The passes an entry that is too long to hold is judged by.
struct Judges {
    const Pass* passes = nullptr; // an array of count
    int count = 0;
    bool prefix = false;
};

// Decides whether an entry too long to hold is a hit of each pass, from its
// fields' text handed over in pieces: a regular search looks at a window of
// a field at a time, the windows overlapping by the longest text so that no
// occurrence falls between two, and a prefix search needs only each field's
// first bytes. Pass::Scan does the matching on each window as on any entry,
// so the rules cannot drift apart.
class LongJudge {
public:
    explicit LongJudge(const Judges& judges)
        : judges_(judges),
          encoding_(judges.count ? judges.passes[0].Encoding() : TextEncoding::Cp932)
    {
        for (int k = 0; k < judges.count; ++k)
            longest_ = std::max(longest_, judges.passes[k].Text().size());
    }

    void Append(int field, const char* text, std::size_t n)
    {
        Field& f = fields_[field];
        if (f.head.size() < longest_ + 2)
            f.head.append(text, std::min(n, longest_ + 2 - f.head.size()));
        if (judges_.prefix)
            return;
        f.window.append(text, n);
        if (f.window.size() >= longEntryThreshold + longest_)
            Look(field, false);
    }

    void EndField(int field)
    {
        if (!judges_.prefix)
            Look(field, true);
    }

    // Bit k set when pass k hits the entry; once both fields have ended.
    unsigned Hits()
    {
        // A fallback text that is no shorter than the one before hits where it does.
        for (int k = 1; k < judges_.count; ++k)
            if (SameAsBefore(k) && (hits_ & (1u << (k - 1))))
                hits_ |= 1u << k;
        if (judges_.prefix) {
            std::string both = fields_[0].head + fields_[1].head;
            const std::size_t left = fields_[0].head.size();
            detail::UnderscoresToBlanks(both.data() + left, both.size() - left, encoding_);
            const std::vector<Entry> one{{0, left, static_cast<std::uint32_t>(left),
                                          static_cast<std::uint32_t>(both.size() - left)}};
            for (int k = 0; k < judges_.count; ++k)
                judges_.passes[k].ScanAsStored(both.data(), one,
                                               [&](const Entry&) { hits_ |= 1u << k; });
        }
        return hits_;
    }

private:
    struct Field {
        std::string head;   // the first bytes, for a prefix search
        std::string window; // starts on a character
        std::size_t blanked = 0;
    };

    void Look(int field, bool last)
    {
        Field& f = fields_[field];
        std::string& w = f.window;
        if (field == 1) {
            // The underscore pass, over whole characters only until the last
            // piece: a lead byte at the very end waits for its trail byte.
            std::size_t end = w.size();
            if (!last && end > f.blanked &&
                !IsCharBoundary(encoding_, std::string_view(w).substr(f.blanked), end - f.blanked))
                --end;
            detail::UnderscoresToBlanks(w.data() + f.blanked, end - f.blanked, encoding_);
            f.blanked = end;
        }
        const std::size_t limit = field == 1 ? f.blanked : w.size();
        if (limit != 0) {
            const std::vector<Entry> one{{0, limit, static_cast<std::uint32_t>(limit), 0}};
            for (int k = 0; k < judges_.count; ++k)
                if (!(hits_ & (1u << k)) && !SameAsBefore(k))
                    judges_.passes[k].ScanAsStored(w.data(), one,
                                                   [&](const Entry&) { hits_ |= 1u << k; });
        }
        if (last) {
            w.clear();
            f.blanked = 0;
            return;
        }
        // Keep what an occurrence that runs past limit may start in, from the
        // start of a character: if keepFrom is inside one, the byte before.
        std::size_t cut = limit + 1 > longest_ ? limit + 1 - longest_ : 0;
        while (cut > 0 && !IsCharBoundary(encoding_, w, cut))
            --cut;
        w.erase(0, cut);
        f.blanked -= std::min(cut, f.blanked);
    }

    bool SameAsBefore(int k) const
    {
        return k > 0 && judges_.passes[k].Text() == judges_.passes[k - 1].Text();
    }

    Judges judges_;
    TextEncoding encoding_;
    std::size_t longest_ = 0;
    Field fields_[2];
    unsigned hits_ = 0;
};

// Streams the term file from offset on through a small buffer, handing each
// run of whole entries to chunkDone(chunk, offset), where offset is the file
// offset of an entry start at or before the chunk's first entry: a later
// pass that reads from there finds the same entries, the chunk's first one
// among them. On a regular file an entry too long for the buffer is judged
// as it streams by instead of being held, and handed to
// longDone(offset, hits), with offset its exact start, for the caller to read
// again if it is a hit; longDone returns false on a read error.
// A regular file's encoding judged as it is searched: the search goes ahead
// in the encoding its first bytes suggest, and the bytes of the text go
// through the UTF-8 check as they are read.
struct EncodingJudge {
    detail::Utf8Check check;
    TextEncoding guess = TextEncoding::Cp932;
    bool ended = false; // Ctrl-Z: no later byte is text
    // Hits wait for the verdict; a receiver that takes hits again from row 0
    // after a wrong guess needs no waiting.
    bool holdHits = true;

    void Feed(const char* bytes, std::size_t size, bool cut)
    {
        if (ended || !check.Valid())
            return;
        check.Feed(bytes, size);
        ended = cut;
    }
    // The encoding the text read so far shows, once it cannot change (at the
    // end of the file, eof).
    bool Decided(bool eof) const { return eof || ended || !check.Valid(); }
    TextEncoding Verdict() const
    {
        return check.ValidWhole() && check.Multibyte() ? TextEncoding::Utf8 : TextEncoding::Cp932;
    }
    bool Wrong(bool eof) const { return Decided(eof) && Verdict() != guess; }
};

class TermStream {
public:
    // With indexable true, plain chunks are only indexed and the underscore
    // pass is left to the caller, which runs it on the hits.
    TermStream(ByteSource& source, bool indexable, TextEncoding encoding)
        : source_(source), indexable_(indexable), encoding_(encoding)
    {
        // Small enough to stay in the cache and cheap to touch once; grows only
        // for an entry longer than half of it. The last search's buffer is
        // taken again, its pages already in place.
        readSize_ = ReadSize(source.Size());
        if (char* spare = SpareChunk().exchange(nullptr)) {
            chunk_.data.reset(spare);
            chunk_.capacity = kChunk;
        } else {
            chunk_.Reserve(kChunk, 0);
            // The part of a fresh buffer a file's reads will fill (a pipe's
            // reads are smaller than the buffer and may never reach the rest).
            if (source.Regular())
                detail::Prefault(chunk_.data.get(), std::min(kChunk, readSize_ + 4096));
        }
    }
    ~TermStream()
    {
        if (scratch_)
            std::fclose(scratch_);
        // Kept for the next search; at exit it goes with the rest of the
        // process's memory instead of being unmapped on its own, which costs
        // a flush of the address translations.
        if (chunk_.capacity == kChunk)
            delete[] SpareChunk().exchange(chunk_.data.release());
    }
    TermStream(const TermStream&) = delete;
    TermStream& operator=(const TermStream&) = delete;

    // Whether Run failed on the scratch file a long entry of a pipe is kept
    // in, not on the input; errno is then set again to what it met.
    bool ScratchFailed() const
    {
        if (scratchError_ != 0)
            errno = scratchError_;
        return scratchError_ != 0;
    }

    // How much to read after kept bytes: all the room there is, or whole
    // pages of it once the file has asked for that (half the buffer at least
    // is free when reading).
    std::size_t Room(std::size_t kept) const
    {
        // A buffer grown for a long entry is filled whole: the entry is looked
        // through again after every read, so the reads have to grow with it.
        const std::size_t step = chunk_.capacity > kChunk ? chunk_.capacity : readSize_;
        const std::size_t room = std::min({chunk_.capacity - kept, readLimit, step});
        return pages_ ? room & ~std::size_t{4095} : room;
    }

    // Ends Run after the current chunk.
    void Stop() { stop_ = true; }

    // What the index of each chunk picks out for the search (see Pass).
    void SetProbe(detail::Probe probe) { probe_ = probe; }

    // The next Run feeds every byte it reads to judge, and stops as soon as
    // judge finds its guess wrong; null for none.
    void SetJudge(EncodingJudge* judge) { judge_ = judge; }
    bool AtEnd() const { return eof_; }

    // False on a read error (errno tells which); the entries before it have
    // been handed on.
    template <class ChunkDone, class LongDone>
    bool Run(std::int64_t offset, const Judges& judges, ChunkDone&& chunkDone, LongDone&& longDone)
    {
        if (offset != source_.Position() && !source_.Seek(offset))
            return false;
        anchors_.assign(1, Anchor{0, offset, true});
        exactStart_ = true;
        stop_ = false;
        eof_ = false;
        const bool judging = judges.count > 0;
        const std::size_t threshold = std::min(chunk_.capacity / 2, longEntryThreshold);
        std::size_t kept = 0;
        bool atEnd = false;
        while (!atEnd && !stop_) {
            if (judge_ && judge_->Wrong(eof_))
                return true;
            if (kept > threshold) {
                // One entry fills the buffer: it may be a field cut by a zero
                // byte or a run of separators, which need not stay.
                const std::int64_t start = anchors_[0].file;
                kept = detail::CompactPending(chunk_.data.get(), kept);
                anchors_.assign(1, Anchor{0, start, false});
                // Input that cannot be read again keeps the long entry's bytes
                // in a scratch file instead, or, without one, in memory.
                if (judging && kept > threshold &&
                    (source_.Regular() ? exactStart_ : PrepareScratch())) {
                    if (!LongEntry(kept, judges, longDone))
                        return false;
                    continue;
                }
                if (kept > chunk_.capacity / 2)
                    chunk_.Reserve(2 * kept, kept);
            }
            char* data = chunk_.data.get();
            std::size_t read = 0;
            if (!eof_) {
                const std::int64_t before = source_.Position();
                std::int64_t got = source_.Read(data + kept, Room(kept));
                if (got < 0 && errno == EINVAL && !pages_) {
                    // Some kernel files (/proc/self/pagemap) take reads of
                    // whole pages only.
                    pages_ = true;
                    got = source_.Read(data + kept, Room(kept));
                }
                if (got < 0)
                    return false;
                // A hole's stand-in reads as the hole's last byte, so that the
                // bytes after it follow on in the file.
                if (got > 0)
                    AddAnchor(kept, source_.Substituted() ? source_.Position() - 1 : before);
                read = static_cast<std::size_t>(got);
                eof_ = got == 0;
            }
            // The index takes no control byte, so a chunk it takes holds no
            // Ctrl-Z either: the text's end is looked for only in the others.
            // A CR last in the buffer may have its LF still to come: it waits
            // for the next read, instead of sending the chunk to the parser.
            std::size_t size = kept + read;
            atEnd = eof_;
            auto indexed = [&] {
                return indexable_ &&
                       index_.Build(data,
                                    size - (!atEnd && size > 0 && data[size - 1] == '\r' ? 1 : 0),
                                    atEnd, probe_);
            };
            bool plain = indexed();
            if (!plain) {
                const std::size_t text = kept + detail::TextEnd(data + kept, read);
                if (text < size) { // Ctrl-Z
                    size = text;
                    atEnd = true;
                    plain = indexed();
                }
            }
            if (judge_) {
                judge_->Feed(data + kept, size - kept, size < kept + read);
                if (judge_->Wrong(eof_))
                    return true;
            }
            std::size_t used;
            if (plain) {
                used = index_.Used();
                if (index_.EntryCount() != 0)
                    chunkDone(Chunk{data, nullptr, &index_}, anchors_[0].file);
            } else {
                entries_.clear();
                used = detail::ParseEntries(data, size, atEnd, 0, entries_, !indexable_, encoding_);
                if (!entries_.empty())
                    chunkDone(Chunk{data, &entries_, nullptr}, anchors_[0].file);
            }
            Consume(used);
            kept = size - used;
            std::memmove(data, data + used, kept);
        }
        return true;
    }

private:
    static constexpr std::size_t kChunk = 128 * 1024;

    static std::atomic<char*>& SpareChunk()
    {
        static std::atomic<char*> spare{nullptr};
        return spare;
    }

    // Bytes to ask for at a time from a file of fileSize bytes (-1: not a
    // regular file). Touching a fresh page of the buffer costs as much as
    // several reads, so a small file is read in 32 KiB steps, which also
    // stay in the first-level cache for the index; a file over 16 MiB in
    // steps of the whole buffer, whose pages it then pays back.
    static std::size_t ReadSize(std::int64_t fileSize)
    {
        constexpr std::size_t kLeast = 32 * 1024;
        if (fileSize < 0)
            return kChunk;
        const std::size_t share =
            (static_cast<std::size_t>(fileSize / 128) + 4095) & ~std::size_t{4095};
        return std::clamp(share, kLeast, kChunk);
    }
    std::size_t readSize_ = kChunk;
    detail::Probe probe_;
    EncodingJudge* judge_ = nullptr;

    // Where buffer bytes lie in the file: from index on, one to one (linear),
    // or, for bytes that were shrunk, only the first.
    struct Anchor {
        std::size_t index;
        std::int64_t file;
        bool linear;
    };

    void AddAnchor(std::size_t index, std::int64_t file)
    {
        const Anchor& last = anchors_.back();
        if (last.linear && last.file + static_cast<std::int64_t>(index - last.index) == file)
            return;
        anchors_.push_back({index, file, true});
    }

    // The bytes before used are gone: buffer index 0 is now used.
    void Consume(std::size_t used)
    {
        if (used == 0)
            return;
        std::size_t a = 0;
        while (a + 1 < anchors_.size() && anchors_[a + 1].index <= used)
            ++a;
        const Anchor& at = anchors_[a];
        Anchor first{0, at.file, at.linear};
        if (at.linear)
            first.file += static_cast<std::int64_t>(used - at.index);
        // Inside shrunk bytes only an earlier entry start is known; entries
        // never end there, so this stays a safeguard.
        exactStart_ = at.linear || at.index == used;
        std::vector<Anchor>::iterator rest = anchors_.begin() + static_cast<std::ptrdiff_t>(a) + 1;
        for (auto it = rest; it != anchors_.end(); ++it)
            it->index -= used;
        anchors_.erase(anchors_.begin(), rest);
        anchors_.insert(anchors_.begin(), first);
    }

    bool PrepareScratch()
    {
        if (!scratch_)
            scratch_ = OpenScratch();
        if (!scratch_)
            return false;
        std::rewind(scratch_);
        return ::ftruncate(::fileno(scratch_), 0) == 0;
    }

    bool Tee(std::FILE* tee, const char* data, std::size_t size)
    {
        if (!tee || size == 0 || std::fwrite(data, 1, size, tee) == size)
            return true;
        scratchError_ = errno ? errno : EIO;
        return false;
    }

    // Judges the entry whose first kept (shrunk) bytes are in the buffer,
    // reading on to its end; leaves the bytes after it in the buffer.
    template <class LongDone>
    bool LongEntry(std::size_t& kept, const Judges& judges, LongDone& longDone)
    {
        const std::int64_t entryStart = anchors_[0].file;
        LongJudge judge(judges);
        char* data = chunk_.data.get();
        std::FILE* const tee = source_.Regular() ? nullptr : scratch_;
        if (!Tee(tee, data, kept))
            return false;
        std::size_t i = 0;
        std::size_t size = kept;
        std::int64_t readStart = -1; // the file offset of data[0] once reading
        int field = 0;
        bool inField = false;
        bool cut = false;
        bool end = false;
        for (;;) {
            while (i < size) {
                const ByteKind kind = KindOf(data[i]);
                if (kind == ByteKind::CarriageReturn) {
                    ++i;
                } else if (kind == ByteKind::Separator) {
                    if (inField) {
                        judge.EndField(field);
                        inField = false;
                        if (field == 1)
                            return FinishLong(kept, i, size, readStart, end, entryStart,
                                              judge.Hits(), longDone);
                        field = 1;
                    }
                    ++i;
                } else {
                    if (!inField) {
                        inField = true;
                        cut = false;
                    }
                    if (kind == ByteKind::Zero)
                        cut = true;
                    std::size_t j = i + 1;
                    for (;;) {
                        j = detail::SkipHighBytes(data, j, size);
                        if (j == size || KindOf(data[j]) != ByteKind::Field)
                            break;
                        ++j; // a control byte other than the separators, CR and zero
                    }
                    if (!cut)
                        judge.Append(field, data + i, j - i);
                    i = j;
                }
            }
            if (end)
                break;
            const std::int64_t before = source_.Position();
            const std::int64_t got = source_.Read(data, chunk_.capacity & ~std::size_t{4095});
            if (got < 0)
                return false;
            readStart = source_.Substituted() ? source_.Position() - 1 : before;
            const auto read = static_cast<std::size_t>(got);
            size = detail::TextEnd(data, read);
            end = got == 0 || size < read;
            if (judge_) {
                judge_->Feed(data, size, size < read);
                if (got == 0)
                    eof_ = true;
                if (judge_->Wrong(eof_))
                    return true;
            }
            i = 0;
            if (!Tee(tee, data, size))
                return false;
        }
        // The file ended inside the entry (a lone first field has an empty second).
        if (inField)
            judge.EndField(field);
        return FinishLong(kept, size, size, readStart, true, entryStart, judge.Hits(), longDone);
    }

    template <class LongDone>
    bool FinishLong(std::size_t& kept, std::size_t at, std::size_t size, std::int64_t readStart,
                    bool end, std::int64_t entryStart, unsigned hits, LongDone& longDone)
    {
        const std::int64_t resume = source_.Position();
        if (hits != 0) {
            if (source_.Regular()) {
                if (!longDone(source_, entryStart, hits))
                    return false;
            } else {
                // The entry is read back from the scratch file, whose end
                // ends it.
                if (std::fflush(scratch_) != 0) {
                    scratchError_ = errno;
                    return false;
                }
                ByteSource kept(::fileno(scratch_));
                if (!longDone(kept, 0, hits)) {
                    scratchError_ = errno ? errno : EIO;
                    return false;
                }
            }
        }
        if (source_.Position() != resume && !source_.Seek(resume))
            return false;
        char* data = chunk_.data.get();
        kept = size - at;
        std::memmove(data, data + at, kept);
        anchors_.assign(
            1, Anchor{0, readStart >= 0 ? readStart + static_cast<std::int64_t>(at) : entryStart,
                      readStart >= 0});
        exactStart_ = readStart >= 0;
        eof_ = end;
        return true;
    }

    ByteSource& source_;
    bool indexable_;
    TextEncoding encoding_;
    detail::GrowBuffer chunk_;
    std::vector<Entry> entries_;
    detail::ChunkIndex index_;
    std::vector<Anchor> anchors_;
    bool exactStart_ = true; // anchors_[0] is the exact offset of buffer index 0
    bool stop_ = false;
    bool eof_ = false;
    bool pages_ = false;           // reads in whole pages
    std::FILE* scratch_ = nullptr; // a pipe's long entry
    int scratchError_ = 0;
};

// Hits set aside on disk in delivery order, for a fallback pass on input that
// cannot be read twice: the memory they take stays that of one hit.
class HitSpool {
public:
    HitSpool() = default;
    HitSpool(const HitSpool&) = delete;
    HitSpool& operator=(const HitSpool&) = delete;
    ~HitSpool() { Drop(); }

    std::int64_t Count() const { return count_; }
    bool Failed() const { return failed_; }

    // With countOnly the hit is counted, and Replay hands it back with empty fields.
    void Add(std::string_view left, std::string_view right, bool countOnly)
    {
        ++count_;
        if (countOnly || failed_)
            return;
        const std::uint64_t lengths[2] = {left.size(), right.size()};
        // The first few megabytes stay in memory; the rest goes to a scratch file.
        if (!file_ && memory_.size() + sizeof lengths + left.size() + right.size() <= kInMemory) {
            memory_.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
            memory_.append(left);
            memory_.append(right);
            return;
        }
        if (!file_ && !Open())
            return;
        if (std::fwrite(lengths, sizeof lengths, 1, file_) != 1 ||
            std::fwrite(left.data(), 1, left.size(), file_) != left.size() ||
            std::fwrite(right.data(), 1, right.size(), file_) != right.size())
            Fail();
    }

    void Drop()
    {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
        count_ = 0;
        std::string().swap(memory_);
    }

    // Hands the hits back in order; false (errno set) when they could not be
    // written or read back.
    bool Replay(const std::function<void(std::string_view, std::string_view)>& deliver)
    {
        if (failed_) {
            errno = error_;
            return false;
        }
        std::int64_t i = 0;
        for (std::size_t at = 0; at < memory_.size(); ++i) {
            std::uint64_t lengths[2];
            std::memcpy(lengths, memory_.data() + at, sizeof lengths);
            at += sizeof lengths;
            const std::string_view left(memory_.data() + at, lengths[0]);
            const std::string_view right(memory_.data() + at + lengths[0], lengths[1]);
            at += lengths[0] + lengths[1];
            deliver(left, right);
        }
        if (!file_) {
            for (; i < count_; ++i)
                deliver({}, {});
            return true;
        }
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            return false;
        std::string left;
        std::string right;
        for (; i < count_; ++i) {
            std::uint64_t lengths[2];
            if (std::fread(lengths, sizeof lengths, 1, file_) != 1)
                return ReadBackFailed();
            left.resize(lengths[0]);
            right.resize(lengths[1]);
            if (std::fread(left.data(), 1, left.size(), file_) != left.size() ||
                std::fread(right.data(), 1, right.size(), file_) != right.size())
                return ReadBackFailed();
            deliver(left, right);
        }
        return true;
    }

private:
    bool Open()
    {
        file_ = OpenScratch();
        if (!file_)
            Fail();
        return file_ != nullptr;
    }

    void Fail()
    {
        failed_ = true;
        error_ = errno;
    }

    bool ReadBackFailed()
    {
        if (!std::ferror(file_))
            errno = EIO; // shorter than what was written: someone else cut it
        return false;
    }

    static constexpr std::size_t kInMemory = std::size_t{8} << 20;
    std::FILE* file_ = nullptr;
    std::string memory_; // the first hits, as the scratch file would hold them
    std::int64_t count_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// With a judge, the search runs in its guess: hits are held back until the
// judge decides, and handed on if the guess was right; if not, nothing is
// handed on and wrongGuess is set.
LoadStatus SearchStream(ByteSource& source, SearchState& state, HitReceiver receiver,
                        HitDetail detail, TextEncoding encoding, EncodingJudge* judge,
                        bool& wrongGuess)
{
    wrongGuess = false;
    const bool rowOnly = detail == HitDetail::RowOnly;
    state.HitCount = 0;
    state.Encoding = encoding;
    // A text with "_" or a blank needs the underscore pass on every second
    // field; any other text finds the same occurrences without it, and only
    // the hits get it.
    const bool lazyBlanks = state.SearchText.find_first_of(" _") == std::string::npos;
    TermStream stream(source, Indexable(state), encoding);
    auto each = [&](const Pass& pass, const Chunk& chunk, auto&& hit) {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
            if (lazyBlanks)
                detail::UnderscoresToBlanks(right, rightLength, encoding);
            hit(std::string_view(left, leftLength), std::string_view(right, rightLength));
        });
    };
    HitSpool held;
    bool holding = judge != nullptr && judge->holdHits;
    bool heldFailed = false;
    int heldError = 0; // the reading goes on after a failed release and may change errno
    // Hands on what was held once the judge has found the guess right.
    auto release = [&] {
        holding = false;
        std::int64_t row = 0;
        heldFailed = !held.Replay(
            [&](std::string_view left, std::string_view right) { receiver(row++, left, right); });
        heldError = errno;
        held.Drop();
    };
    auto deliver = [&](std::string_view left, std::string_view right) {
        // The held hits are lost: a later one alone would look like a whole answer.
        if (heldFailed)
            return;
        if (holding) {
            if (!judge->Decided(false)) {
                held.Add(left, right, rowOnly);
                ++state.HitCount;
                return;
            }
            release(); // a wrong guess stops the reading before any hit
            if (heldFailed)
                return;
        }
        if (rowOnly)
            receiver(state.HitCount++, {}, {});
        else
            receiver(state.HitCount++, left, right);
    };
    auto deliverAll = [&](const Pass& pass) {
        return [&](const Chunk& chunk, std::int64_t) { each(pass, chunk, deliver); };
    };
    // An entry too long to hold that is a hit is read again, whole, from
    // where it starts: it is shown, so it has to be in memory after all.
    auto deliverAt = [&](ByteSource& from, std::int64_t offset, auto&& sink) {
        TermStream again(from, false, encoding);
        return again.Run(
            offset, Judges{},
            [&](const Chunk& chunk, std::int64_t) {
                const Entry& e = chunk.entries->front();
                sink(std::string_view(chunk.base + e.left, e.leftLength),
                     std::string_view(chunk.base + e.right, e.rightLength));
                again.Stop();
            },
            [](ByteSource&, std::int64_t, unsigned) { return true; });
    };
    auto deliverLong = [&](ByteSource& from, std::int64_t offset, unsigned hits) {
        if ((hits & 1u) == 0)
            return true;
        if (!rowOnly)
            return deliverAt(from, offset, deliver);
        deliver({}, {});
        return true;
    };
    if (state.PrefixMode != 0) {
        const Pass pass(state.SearchText, true, encoding);
        stream.SetProbe(pass.StreamProbe());
        stream.SetJudge(judge);
        if (!stream.Run(source.Position(), Judges{&pass, 1, true}, deliverAll(pass), deliverLong))
            return stream.ScratchFailed() ? LoadStatus::ScratchError : LoadStatus::ReadError;
        if (judge && judge->Wrong(true)) {
            wrongGuess = true;
            return LoadStatus::Loaded;
        }
        if (holding)
            release();
        if (!heldFailed)
            return LoadStatus::Loaded;
        errno = heldError;
        return LoadStatus::ScratchError;
    }

    // The fallback's shorter texts are looked for during the first read too.
    // A regular file notes where each first finds something, so that a retry
    // reads only from there on, or not at all; other input cannot be read
    // again, so their hits are set aside until the longer text's first hit
    // shows that they are not needed.
    std::string texts[3] = {state.SearchText};
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::size_t limit = k == 1 ? 6 : 4;
        texts[k] = CountedLength(texts[k - 1], encoding) > limit
                       ? texts[k - 1].substr(0, WholeCharPrefix(texts[k - 1], limit, encoding))
                       : texts[k - 1];
    }
    const Pass passes[3] = {Pass(texts[0], false, encoding), Pass(texts[1], false, encoding),
                            Pass(texts[2], false, encoding)};
    const bool rereadable = source.Regular();
    stream.SetProbe(passes[0].StreamProbe());
    stream.SetJudge(judge);
    std::int64_t firstFound[3] = {-1, -1, -1};
    HitSpool spools[3];
    auto needed = [&](int k) {
        // Pass k's hits count only while every longer text has none so far.
        return state.HitCount == 0 && texts[k] != texts[k - 1] &&
               (k == 1 || spools[1].Count() == 0);
    };
    auto judgeLong = [&](ByteSource& from, std::int64_t offset, unsigned hits) {
        if (!deliverLong(from, offset, hits))
            return false;
        for (int k : {1, 2}) {
            if ((hits & (1u << k)) == 0 || !needed(k))
                continue;
            if (rereadable) {
                if (firstFound[k] < 0)
                    firstFound[k] = offset;
            } else if (rowOnly) {
                spools[k].Add({}, {}, true);
            } else if (!deliverAt(from, offset, [&](std::string_view left, std::string_view right) {
                           spools[k].Add(left, right, false);
                       })) {
                return false;
            }
        }
        return true;
    };
    const bool read = stream.Run(
        source.Position(), Judges{passes, 3, false},
        [&](const Chunk& chunk, std::int64_t offset) {
            deliverAll(passes[0])(chunk, offset);
            for (int k : {1, 2}) {
                if (!needed(k)) {
                    spools[k].Drop();
                    continue;
                }
                if (rereadable) {
                    if (firstFound[k] >= 0)
                        continue;
                    bool found = false;
                    passes[k].ScanChunk(
                        chunk, [&](char*, std::uint32_t, char*, std::uint32_t) { found = true; });
                    if (found)
                        firstFound[k] = offset;
                } else {
                    each(passes[k], chunk, [&](std::string_view left, std::string_view right) {
                        spools[k].Add(left, right, rowOnly);
                    });
                }
            }
        },
        judgeLong);
    if (!read)
        return stream.ScratchFailed() ? LoadStatus::ScratchError : LoadStatus::ReadError;
    stream.SetJudge(nullptr);
    if (judge && judge->Wrong(true)) {
        wrongGuess = true;
        return LoadStatus::Loaded;
    }
    // Released at the end, or already at a hit after the judge decided.
    if (holding)
        release();
    if (heldFailed) {
        errno = heldError;
        return LoadStatus::ScratchError;
    }
    for (int k : {1, 2}) {
        if (state.HitCount != 0)
            break;
        if (texts[k] == texts[k - 1])
            continue;
        state.SearchText = texts[k];
        stream.SetProbe(passes[k].StreamProbe());
        if (!rereadable) {
            if (!spools[k].Replay(deliver))
                return LoadStatus::ScratchError;
        } else if (firstFound[k] >= 0 && !stream.Run(firstFound[k], Judges{&passes[k], 1, false},
                                                     deliverAll(passes[k]), deliverLong)) {
            return LoadStatus::ReadError;
        }
    }
    return LoadStatus::Loaded;
}

// Reads input that cannot be read again until size bytes are in head or it
// ends; false on a read error.
bool ReadHead(ByteSource& source, std::string& head, std::size_t size, bool& eof)
{
    char block[4096];
    while (!eof && head.size() < size) {
        const std::int64_t got = source.Read(block, sizeof block);
        if (got < 0)
            return false;
        eof = got == 0;
        head.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// Checks a regular file's text from offset on as UTF-8, as far as it takes
// to know or limit bytes: to the first wrong byte, the first Ctrl-Z or the
// end, which whole tells. Holes read as zero bytes, which are ASCII, and are
// passed over. The file offset is left where it was.
bool CheckRegular(int fd, std::int64_t offset, detail::Utf8Check& check, std::int64_t limit,
                  bool& whole)
{
    // Most files show what they are in their first few kilobytes: the reads
    // start small, so that such a file costs little more than they do.
    std::size_t blockSize = std::size_t{1} << 14;
    std::unique_ptr<char[]> block(new char[blockSize]);
    std::int64_t at = offset;
    whole = false;
    while (!whole && check.Valid() && at - offset < limit) {
        if (at - offset >= static_cast<std::int64_t>(2 * blockSize) &&
            blockSize < (std::size_t{1} << 18)) {
            blockSize *= 4;
            block.reset(new char[blockSize]);
        }
        if (check.ValidWhole()) {
            const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
            if (data < 0 && errno == ENXIO) {
                whole = true;
                break; // only a hole, or nothing, is left
            }
            if (data > at)
                at = data;
        }
        const ssize_t got = ::pread(fd, block.get(), blockSize, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
            return false;
        }
        const std::size_t n = detail::TextEnd(block.get(), static_cast<std::size_t>(got));
        check.Feed(block.get(), n);
        whole = got == 0 || n < static_cast<std::size_t>(got);
        at += got;
    }
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// Writes bytes to a scratch file; false with errno set when it would not
// take them.
bool Spool(std::FILE* file, std::string_view bytes)
{
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size())
        return true;
    if (!errno)
        errno = EIO;
    return false;
}

struct ScratchFile {
    std::FILE* file = nullptr;
    ~ScratchFile()
    {
        if (file)
            std::fclose(file);
    }
    bool Open() { return (file = OpenScratch()) != nullptr; }
    // Done writing: from its start, for reading.
    bool Rewind() { return std::fflush(file) == 0 && ::lseek(::fileno(file), 0, SEEK_SET) == 0; }
};

// Finds the input's encoding before the first hit, puts the search text
// into it, and searches.
LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor, bool mayRepeat)
{
    state.HitCount = 0;
    ByteSource source(fd);
    const std::int64_t start = source.Position();
    std::string head;
    bool eof = false;
    if (source.Regular()) {
        char mark[3];
        ssize_t got;
        while ((got = ::pread(fd, mark, sizeof mark, static_cast<off_t>(start))) < 0 &&
               errno == EINTR) {
        }
        if (got > 0)
            head.assign(mark, static_cast<std::size_t>(got));
    } else if (!ReadHead(source, head, 3, eof)) {
        return LoadStatus::ReadError;
    }
    std::size_t markLength = 0;
    bool bigEndian = false;
    FileEncoding found =
        ResolveMark(head, requested, !source.Regular() && eof, markLength, bigEndian);
    ScratchFile scratch;
    std::unique_ptr<ByteSource> spooled; // the input as a scratch file holds it
    std::optional<TextEncoding> guessed; // found Detect: judged while searching
    const std::string typed = state.SearchText;
    if (found == FileEncoding::Utf16) {
        // Turned into UTF-8 whole first, in a scratch file the search then
        // reads as any regular file.
        if (!scratch.Open())
            return LoadStatus::ScratchError;
        source.KeepHoles();
        if (source.Regular() && !source.Seek(start + static_cast<std::int64_t>(markLength)))
            return LoadStatus::ReadError;
        detail::Utf16ToUtf8 convert(bigEndian);
        std::string out;
        if (!source.Regular())
            convert.Feed(head.data() + markLength, head.size() - markLength, out);
        std::unique_ptr<char[]> block(new char[1 << 16]);
        for (;;) {
            if (!Spool(scratch.file, out))
                return LoadStatus::ScratchError;
            out.clear();
            if (eof)
                break;
            const std::int64_t got = source.Read(block.get(), std::size_t{1} << 16);
            if (got < 0)
                return LoadStatus::ReadError;
            eof = got == 0;
            if (eof)
                convert.Finish(out);
            else
                convert.Feed(block.get(), static_cast<std::size_t>(got), out);
        }
        if (!scratch.Rewind())
            return LoadStatus::ScratchError;
        spooled = std::make_unique<ByteSource>(::fileno(scratch.file));
        found = FileEncoding::Utf8;
    } else if (found == FileEncoding::Detect && source.Regular()) {
        // The first bytes decide most files; any other is searched in the
        // encoding they suggest while the rest is checked as it is read.
        detail::Utf8Check check;
        bool whole = false;
        if (!CheckRegular(fd, start, check, kJudgedAhead, whole))
            return LoadStatus::ReadError;
        if (!check.Valid() || whole)
            found =
                check.ValidWhole() && check.Multibyte() ? FileEncoding::Utf8 : FileEncoding::Cp932;
        else
            guessed = check.Multibyte() ? TextEncoding::Utf8 : TextEncoding::Cp932;
    } else if (found == FileEncoding::Detect) {
        // A pipe is read once: what it holds is kept until its encoding
        // shows, and handed out again from there. An endless or huge input
        // that stays valid UTF-8 (zero bytes, ASCII) is judged on its first
        // 64 MiB (8 MiB without a scratch file): UTF-8 if they hold a
        // multi-byte character; ASCII reads the same either way.
        constexpr std::int64_t kJudgedWithin = std::int64_t{64} << 20;
        constexpr std::size_t kJudgedInMemory = std::size_t{8} << 20;
        std::int64_t spooledBytes = 0;
        detail::Utf8Check check;
        auto feed = [&](std::string_view bytes) {
            const std::size_t n = detail::TextEnd(bytes.data(), bytes.size());
            check.Feed(bytes.data(), n);
            return n < bytes.size(); // Ctrl-Z: the text ends here
        };
        bool textEnded = feed(head);
        // Most input shows its encoding early, or is small: kept in memory.
        constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;
        while (check.Valid() && !textEnded && !eof && head.size() < kHeldInMemory) {
            const std::size_t had = head.size();
            if (!ReadHead(source, head, had + 1, eof))
                return LoadStatus::ReadError;
            textEnded = feed(std::string_view(head).substr(had));
        }
        // Without a place for a scratch file, the rest stays in memory too,
        // as a long entry of a pipe would.
        while (check.Valid() && !textEnded && !eof && head.size() < kJudgedInMemory &&
               !scratch.Open()) {
            const std::size_t had = head.size();
            if (!ReadHead(source, head, had + (std::size_t{1} << 16), eof))
                return LoadStatus::ReadError;
            textEnded = feed(std::string_view(head).substr(had));
        }
        if (check.Valid() && !textEnded && !eof && scratch.file) {
            spooledBytes = static_cast<std::int64_t>(head.size());
            if (!Spool(scratch.file, head))
                return LoadStatus::ScratchError;
            head.clear();
            std::unique_ptr<char[]> block(new char[1 << 16]);
            while (check.Valid() && !textEnded && !eof && spooledBytes < kJudgedWithin) {
                const std::int64_t got = source.Read(block.get(), std::size_t{1} << 16);
                if (got < 0)
                    return LoadStatus::ReadError;
                eof = got == 0;
                spooledBytes += got;
                const std::string_view piece(block.get(), static_cast<std::size_t>(got));
                textEnded = feed(piece);
                if (!Spool(scratch.file, piece))
                    return LoadStatus::ScratchError;
            }
            if (!scratch.Rewind())
                return LoadStatus::ScratchError;
        }
        const bool judgedEarly = check.Valid() && !textEnded && !eof;
        found = (judgedEarly ? check.Valid() : check.ValidWhole()) && check.Multibyte()
                    ? FileEncoding::Utf8
                    : FileEncoding::Cp932;
        if (scratch.file && eof)
            spooled = std::make_unique<ByteSource>(::fileno(scratch.file));
        else
            source.PutBack(std::move(head), scratch.file ? ::fileno(scratch.file) : -1);
    } else if (source.Regular()) {
        if (markLength != 0 && !source.Seek(start + static_cast<std::int64_t>(markLength)))
            return LoadStatus::ReadError;
    } else {
        head.erase(0, markLength);
        source.PutBack(std::move(head));
    }
    TextEncoding encoding = guessed                        ? *guessed
                            : found == FileEncoding::Cp932 ? TextEncoding::Cp932
                                                           : TextEncoding::Utf8;
    state.Encoding = encoding;
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    EncodingJudge judge;
    judge.guess = encoding;
    judge.holdHits = !mayRepeat;
    bool wrongGuess = false;
    LoadStatus status = SearchStream(spooled ? *spooled : source, state, receiver, detail, encoding,
                                     guessed ? &judge : nullptr, wrongGuess);
    if (status != LoadStatus::Loaded || !wrongGuess)
        return status;
    // The rest of the file showed the other encoding: the search again, in it.
    encoding = judge.Verdict();
    state.SearchText = typed;
    state.Encoding = encoding;
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    if (!source.Seek(start))
        return LoadStatus::ReadError;
    return SearchStream(source, state, receiver, detail, encoding, nullptr, wrongGuess);
}

} // namespace

namespace detail {
void SetStreamingLimits(std::size_t longEntry, std::size_t readSize)
{
    longEntryThreshold = longEntry;
    readLimit = readSize;
}
} // namespace detail

LoadStatus SearchTermFile(const std::string& termFileName, SearchState& state, HitReceiver receiver,
                          HitDetail detail, FileEncoding encoding, SearchTextHook textFor)
{
    File f = OpenTermFile(termFileName);
    state.HitCount = 0;
    if (!f)
        return LoadStatus::CannotOpen;
    return SearchInput(::fileno(f.get()), state, receiver, detail, encoding, textFor);
}

LoadStatus SearchTermFile(std::FILE* file, SearchState& state, HitReceiver receiver,
                          HitDetail detail, FileEncoding encoding, SearchTextHook textFor)
{
    return SearchInput(::fileno(file), state, receiver, detail, encoding, textFor);
}

} // namespace glossik
