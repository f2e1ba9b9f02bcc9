#include "search/TermStream.h"

#include "source/StreamingLimits.h"
#include "text/ByteClasses.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glossik::detail {

TermStream::TermStream(ByteSource& source, bool indexable, TextEncoding encoding)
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
            Prefault(chunk_.data.get(), std::min(kChunk, readSize_ + 4096));
    }
}

TermStream::~TermStream()
{
    // Kept for the next search; at exit it goes with the rest of the
    // process's memory instead of being unmapped on its own, which costs
    // a flush of the address translations.
    if (chunk_.capacity == kChunk)
        delete[] SpareChunk().exchange(chunk_.data.release());
}

std::size_t TermStream::Room(std::size_t kept) const
{
    // A buffer grown for a long entry is filled whole: the entry is looked
    // through again after every read, so the reads have to grow with it.
    const std::size_t step = chunk_.capacity > kChunk ? chunk_.capacity : readSize_;
    const std::size_t room = std::min({chunk_.capacity - kept, ReadLimit(), step});
    return pages_ ? room & ~std::size_t{4095} : room;
}

bool TermStream::Run(std::int64_t offset, const Judges& judges, StreamSink& sink)
{
    if (offset != source_.Position() && !source_.Seek(offset))
        return false;
    anchors_.assign(1, Anchor{0, offset, true});
    exactStart_ = true;
    stop_ = false;
    eof_ = false;
    const bool judging = judges.count > 0;
    const std::size_t threshold = std::min(chunk_.capacity / 2, LongEntryThreshold());
    std::size_t kept = 0;
    bool atEnd = false;
    while (!atEnd && !stop_) {
        if (Cancelled())
            return false;
        if (kept > threshold) {
            // One entry fills the buffer: it may be a field cut by a zero
            // byte or a run of separators, which need not stay.
            const std::int64_t start = anchors_[0].file;
            kept = CompactPending(chunk_.data.get(), kept);
            anchors_.assign(1, Anchor{0, start, false});
            // A regular file's entry is read again from its start if it is
            // a hit; input read once cannot give it again.
            if (judging && kept > threshold && (!source_.Regular() || exactStart_)) {
                if (!sink.Admit(nullptr, 0, source_.Position()) || !LongEntry(kept, judges, sink))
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
            if (got > 0 && !sink.Admit(data + kept, read, before))
                return false;
        }
        // The index takes no control byte, so a chunk it takes holds no
        // Ctrl-Z either: the text's end is looked for only in the others.
        // A CR last in the buffer may have its LF still to come: it waits
        // for the next read, instead of sending the chunk to the parser.
        std::size_t size = kept + read;
        atEnd = eof_;
        auto indexed = [&] {
            return indexable_ &&
                   index_.Build(data, size - (!atEnd && size > 0 && data[size - 1] == '\r' ? 1 : 0),
                                atEnd, probe_, changes_.Active() ? &changes_ : nullptr);
        };
        bool plain = indexed();
        if (!plain) {
            const std::size_t text = kept + TextEnd(data + kept, read);
            if (text < size) { // Ctrl-Z
                size = text;
                atEnd = true;
                plain = indexed();
            }
        }
        std::size_t used;
        chunkSize_ = size;
        if (plain) {
            used = index_.Used();
            if (index_.EntryCount() != 0)
                sink.TakeChunk(Chunk{data, nullptr, &index_}, anchors_[0].file);
        } else {
            entries_.clear();
            used = ParseEntries(data, size, atEnd, 0, entries_, !indexable_, encoding_);
            if (!entries_.empty())
                sink.TakeChunk(Chunk{data, &entries_, nullptr}, anchors_[0].file);
        }
        Consume(used);
        kept = size - used;
        std::memmove(data, data + used, kept);
    }
    return true;
}

bool TermStream::PlaceOf(const char* first, const char* textEnd, HitPlace& place) const
{
    const char* data = chunk_.data.get();
    const auto begin = static_cast<std::size_t>(first - data);
    auto end = static_cast<std::size_t>(textEnd - data);
    while (end < chunkSize_ && KindOf(data[end]) != ByteKind::Separator)
        ++end;
    std::size_t a = 0;
    while (a + 1 < anchors_.size() && anchors_[a + 1].index <= begin)
        ++a;
    const Anchor& at = anchors_[a];
    if (!at.linear || (a + 1 < anchors_.size() && anchors_[a + 1].index < end) ||
        end - begin > INT32_MAX)
        return false;
    place.offset =
        static_cast<std::uint64_t>(at.file + static_cast<std::int64_t>(begin - at.index));
    place.length = static_cast<std::uint32_t>(end - begin);
    return true;
}

bool TermStream::Cancelled() const
{
    if (!cancel_ || !cancel_->load(std::memory_order_relaxed))
        return false;
    errno = ECANCELED;
    return true;
}

std::atomic<char*>& TermStream::SpareChunk()
{
    static std::atomic<char*> spare{nullptr};
    return spare;
}

std::size_t TermStream::ReadSize(std::int64_t fileSize)
{
    constexpr std::size_t kLeast = 32 * 1024;
    if (fileSize < 0)
        return kChunk;
    const std::size_t share =
        (static_cast<std::size_t>(fileSize / 128) + 4095) & ~std::size_t{4095};
    return std::clamp(share, kLeast, kChunk);
}

void TermStream::AddAnchor(std::size_t index, std::int64_t file)
{
    const Anchor& last = anchors_.back();
    if (last.linear && last.file + static_cast<std::int64_t>(index - last.index) == file)
        return;
    anchors_.push_back({index, file, true});
}

void TermStream::Consume(std::size_t used)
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

bool TermStream::LongEntry(std::size_t& kept, const Judges& judges, StreamSink& sink)
{
    const std::int64_t entryStart = anchors_[0].file;
    LongJudge judge(judges);
    char* data = chunk_.data.get();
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
                        return FinishLong(kept, i, size, readStart, end, entryStart, judge.Hits(),
                                          sink);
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
                    j = SkipHighBytes(data, j, size);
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
        if (Cancelled())
            return false;
        const std::int64_t before = source_.Position();
        const std::int64_t got = source_.Read(data, chunk_.capacity & ~std::size_t{4095});
        if (got < 0)
            return false;
        readStart = source_.Substituted() ? source_.Position() - 1 : before;
        const auto read = static_cast<std::size_t>(got);
        if (got > 0 && !sink.Admit(data, read, before))
            return false;
        size = TextEnd(data, read);
        end = got == 0 || size < read;
        i = 0;
    }
    // The file ended inside the entry (a lone first field has an empty second).
    if (inField)
        judge.EndField(field);
    return FinishLong(kept, size, size, readStart, true, entryStart, judge.Hits(), sink);
}

bool TermStream::FinishLong(std::size_t& kept, std::size_t at, std::size_t size,
                            std::int64_t readStart, bool end, std::int64_t entryStart,
                            unsigned hits, StreamSink& sink)
{
    const std::int64_t resume = source_.Position();
    if (hits != 0) {
        if (source_.Regular() || !keepLongEntries_ || (hits & 1u) == 0) {
            // Read again from the file, or only counted or noted by the
            // fallback, which then reads nothing of it.
            if (!sink.TakeLongEntry(source_, entryStart, hits))
                return false;
        } else {
            longLost_ = true;
            return false;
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

} // namespace glossik::detail
