#pragma once
// The term file streamed through a small buffer: each run of whole entries
// is handed on as a chunk (only indexed when its bytes are plain, cut into
// entries otherwise), and an entry too long for the buffer is judged as it
// streams by instead of being held.

#include "formats/TermParser.h"
#include "glossik/TermSearch.h"
#include "index/Chunk.h"
#include "index/ChunkIndex.h"
#include "match/LongEntryJudge.h"
#include "source/Buffers.h"
#include "source/ByteSource.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glossik::detail {

// Where a stream hands what it reads.
class StreamSink {
public:
    // A run of whole entries; offset is the file offset of an entry start
    // at or before the chunk's first entry: a later pass that reads from
    // there finds the same entries, the chunk's first one among them.
    virtual void TakeChunk(const Chunk& chunk, std::int64_t offset) = 0;
    // An entry too long to hold that is a hit of some pass (bit k of hits
    // for pass k), starting at offset in from, for the sink to read again if
    // it needs the entry; false on a read error.
    virtual bool TakeLongEntry(ByteSource& from, std::int64_t offset, unsigned hits) = 0;
    // Each run of bytes read, before any of it is matched (offset: the file
    // offset of its first byte), and with bytes null before an entry too
    // long to hold is judged as it streams on from offset; false ends the
    // stream, errno set.
    virtual bool Admit(const char* bytes, std::size_t size, std::int64_t offset)
    {
        (void)bytes;
        (void)size;
        (void)offset;
        return true;
    }

protected:
    ~StreamSink() = default;
};

class TermStream {
public:
    // With indexable true, plain chunks are only indexed and the underscore
    // pass is left to the caller, which runs it on the hits.
    TermStream(ByteSource& source, bool indexable, TextEncoding encoding);
    ~TermStream();
    TermStream(const TermStream&) = delete;
    TermStream& operator=(const TermStream&) = delete;

    // Whether Run failed on a long entry that is a hit of input read once,
    // which cannot give it again, not on the input.
    bool LongEntryLost() const { return longLost_; }

    // Whether a long entry that is a hit is read again (its fields are
    // wanted), or only counted.
    void KeepLongEntries(bool keep) { keepLongEntries_ = keep; }

    // The encoding of the bytes from the next chunk on, once decided.
    void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

    // Ends Run after the current chunk.
    void Stop() { stop_ = true; }

    // A flag another thread may set: Run then fails with ECANCELED before
    // its next read, even inside an entry that never ends.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // What the index of each chunk picks out for the search, and the change
    // patterns it looks for (see Pass).
    void SetProbe(Probe probe, ChangePatterns changes = {})
    {
        probe_ = probe;
        changes_ = changes;
    }

    // Where an entry of the chunk being handed on lies in the file: from
    // its first field's first byte (first) to the end of its second field's
    // text (textEnd) and any bytes the field's text left behind (squeezed
    // CRs, what follows a zero byte). False when those bytes are not one to
    // one with the file's (a hole's stand-in, shrunk bytes) or are 2 GiB
    // or more.
    bool PlaceOf(const char* first, const char* textEnd, HitPlace& place) const;

    // Streams from offset on, handing each chunk and each long entry that
    // judges finds a hit to sink. False on a read error (errno tells which);
    // the entries before it have been handed on.
    bool Run(std::int64_t offset, const Judges& judges, StreamSink& sink);

private:
    static constexpr std::size_t kChunk = 128 * 1024;

    static std::atomic<char*>& SpareChunk();

    // Bytes to ask for at a time from a file of fileSize bytes (-1: not a
    // regular file). Touching a fresh page of the buffer costs as much as
    // several reads, so a small file is read in 32 KiB steps, which also
    // stay in the first-level cache for the index; a file over 16 MiB in
    // steps of the whole buffer, whose pages it then pays back.
    static std::size_t ReadSize(std::int64_t fileSize);

    // How much to read after kept bytes: all the room there is, or whole
    // pages of it once the file has asked for that (half the buffer at least
    // is free when reading).
    std::size_t Room(std::size_t kept) const;

    // Where buffer bytes lie in the file: from index on, one to one (linear),
    // or, for bytes that were shrunk, only the first.
    struct Anchor {
        std::size_t index;
        std::int64_t file;
        bool linear;
    };
    void AddAnchor(std::size_t index, std::int64_t file);
    // The bytes before used are gone: buffer index 0 is now used.
    void Consume(std::size_t used);

    // Judges the entry whose first kept (shrunk) bytes are in the buffer,
    // reading on to its end; leaves the bytes after it in the buffer.
    // Whether the cancel flag is up; sets errno for the caller's failure.
    bool Cancelled() const;
    bool LongEntry(std::size_t& kept, const Judges& judges, StreamSink& sink);
    bool FinishLong(std::size_t& kept, std::size_t at, std::size_t size, std::int64_t readStart,
                    bool end, std::int64_t entryStart, unsigned hits, StreamSink& sink);

    ByteSource& source_;
    bool indexable_;
    TextEncoding encoding_;
    std::size_t readSize_ = kChunk;
    Probe probe_;
    ChangePatterns changes_;
    const std::atomic<bool>* cancel_ = nullptr;
    GrowBuffer chunk_;
    std::size_t chunkSize_ = 0; // of the chunk being handed on
    std::vector<Entry> entries_;
    ChunkIndex index_;
    std::vector<Anchor> anchors_;
    bool exactStart_ = true; // anchors_[0] is the exact offset of buffer index 0
    bool stop_ = false;
    bool eof_ = false;
    bool pages_ = false; // reads in whole pages
    bool keepLongEntries_ = true;
    bool longLost_ = false;
};

} // namespace glossik::detail
