// The streamed search: SearchTermFile, and a table's search of a file it has
// not read. The input is made ready first (InputCopy: its encoding decided,
// anything but a regular file copied), then streams through TermStream
// once, each chunk matched by the passes of the search (SearchPass); a
// regular search's fallback texts are looked for during the same read.

#include "search/StreamedSearch.h"
#include "encoding/EncodingDecision.h"
#include "glossik/EntryFile.h"
#include "glossik/testing/FormSearches.h"
#include "index/Chunk.h"
#include "match/SearchPass.h"
#include "search/SearchRounds.h"
#include "search/TermStream.h"
#include "source/ByteSource.h"
#include "source/InputCopy.h"
#include "source/TermFile.h"
#include "text/TextRules.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glossik {
namespace detail {
namespace {

// One streamed search of input whose encoding is known.
class StreamedSearch {
public:
    // placed: the source is the file itself, which can be read again where
    // a hit was found. copyError: for a source read once, why it could not
    // be copied, for a search that would have to read it again.
    StreamedSearch(ByteSource& source, SearchState& state, HitReceiver receiver, HitDetail detail,
                   TextEncoding encoding, bool placed, int copyError)
        : source_(source), state_(state), receiver_(receiver),
          // A kernel file's hits keep their fields (no size: its text is
          // made afresh at every read).
          placed_(placed && source.Regular() && source.Size() > 0 && receiver.TakesPlaces()),
          rowOnly_(detail == HitDetail::RowOnly), encoding_(encoding), copyError_(copyError),
          // A text with "_" or a blank needs the underscore pass on every
          // second field; any other text finds the same occurrences without
          // it, and only the hits get it.
          lazyBlanks_(Indexable(state.SearchText)), stream_(source, lazyBlanks_, encoding)
    {
        state.HitCount = 0;
        state.Encoding = encoding;
        stream_.KeepLongEntries(!rowOnly_);
        stream_.SetCancel(state.Cancel);
    }

    // The file's encoding waits for its first byte past ASCII (see
    // DecideFile): then textFor puts the text into the encoding decided.
    void DecideOnTheWay(std::int64_t textStart, SearchTextHook textFor)
    {
        pending_ = true;
        textStart_ = textStart;
        textFor_ = textFor;
    }

    LoadStatus Run()
    {
        const LoadStatus status = state_.PrefixMode != 0 ? RunPrefix() : RunRegular();
        // Read to its end, or to its Ctrl-Z, in ASCII alone.
        if (status == LoadStatus::Loaded && pending_)
            KeepAsciiVerdict(source_.Descriptor(), textStart_);
        return status;
    }

private:
    // Hands each hit of one pass on: the prefix search, and a fallback pass
    // read again from where its text was first found.
    class PassSink final : public StreamSink {
    public:
        PassSink(StreamedSearch& search, const Pass& pass) : search_(search), pass_(pass) {}
        void TakeChunk(const Chunk& chunk, std::int64_t) override
        {
            search_.Each(pass_, chunk, [&](std::string_view l, std::string_view r, HitPlace at) {
                search_.Deliver(l, r, at);
            });
        }
        bool TakeLongEntry(ByteSource& from, std::int64_t offset, unsigned hits) override
        {
            return search_.DeliverLong(from, offset, hits);
        }
        bool Admit(const char* bytes, std::size_t size, std::int64_t offset) override
        {
            return search_.Admit(bytes, size, offset);
        }

    private:
        StreamedSearch& search_;
        const Pass& pass_;
    };

    // The first read of a regular search: the text's hits are handed on,
    // and the file offset where each shorter fallback text first finds
    // something is noted, so that a retry reads only from there on, or not
    // at all. Input read once is only counted there (a count needs no more).
    class FallbackSink final : public StreamSink {
    public:
        FallbackSink(StreamedSearch& search, const FallbackTexts& texts, const Pass (&passes)[3])
            : search_(search), texts_(texts), passes_(passes),
              counting_(search.rowOnly_ && !search.source_.Regular())
        {
        }
        void TakeChunk(const Chunk& chunk, std::int64_t offset) override;
        bool TakeLongEntry(ByteSource& from, std::int64_t offset, unsigned hits) override;
        bool Admit(const char* bytes, std::size_t size, std::int64_t offset) override
        {
            return search_.Admit(bytes, size, offset);
        }

        std::int64_t firstFound[3] = {-1, -1, -1};
        std::int64_t counted[3] = {0, 0, 0};

    private:
        // Pass k's hits count only while every longer text has none so far.
        bool Needed(int k) const
        {
            // Pass 2 only while pass 1 has found nothing either.
            return TryShorter(texts_, static_cast<std::size_t>(k),
                              search_.state_.HitCount + (k == 2 && firstFound[1] >= 0 ? 1 : 0));
        }

        StreamedSearch& search_;
        const FallbackTexts& texts_;
        const Pass (&passes_)[3];
        bool counting_; // every hit of a pass is counted, not only its first
    };

    // Hands on the first entry of the stream, then stops it.
    template <class Take> class FirstEntrySink final : public StreamSink {
    public:
        FirstEntrySink(TermStream& stream, Take& take) : stream_(stream), take_(take) {}
        void TakeChunk(const Chunk& chunk, std::int64_t) override
        {
            const Entry& e = chunk.entries->front();
            take_(std::string_view(chunk.base + e.left, e.leftLength),
                  std::string_view(chunk.base + e.right, e.rightLength));
            stream_.Stop();
        }
        bool TakeLongEntry(ByteSource&, std::int64_t, unsigned) override { return true; }

    private:
        TermStream& stream_;
        Take& take_;
    };

    LoadStatus RunPrefix();
    LoadStatus RunRegular();

    // Calls hit(left, right, place) for each hit of pass in chunk: its
    // place in the file with empty fields when the receiver keeps places
    // and the hit has one, else its fields, the second with blanks for
    // underscores; for a count, neither.
    template <class Hit> void Each(const Pass& pass, const Chunk& chunk, Hit&& hit)
    {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
            // A count looks at neither the fields nor the place.
            if (rowOnly_) {
                hit(std::string_view(), std::string_view(), HitPlace{});
                return;
            }
            HitPlace at;
            if (placed_ && stream_.PlaceOf(left, right + rightLength, at)) {
                at.check = EntryFile::Check(std::string_view(left, at.length));
                hit(std::string_view(), std::string_view(), at);
                return;
            }
            if (lazyBlanks_)
                UnderscoresToBlanks(right, rightLength, encoding_);
            hit(std::string_view(left, leftLength), std::string_view(right, rightLength),
                HitPlace{});
        });
    }

    void Deliver(std::string_view left, std::string_view right, HitPlace at = {})
    {
        if (rowOnly_)
            receiver_(state_.HitCount++, {}, {});
        else
            receiver_(state_.HitCount++, left, right, at);
    }

    // An entry too long to hold that is a hit is read again, whole, from
    // where it starts: it is shown, so it has to be in memory after all.
    template <class Take> bool ReadEntryAt(ByteSource& from, std::int64_t offset, Take&& take)
    {
        TermStream again(from, false, encoding_);
        again.SetCancel(state_.Cancel);
        FirstEntrySink<Take> sink(again, take);
        return again.Run(offset, Judges{}, sink);
    }

    bool DeliverLong(ByteSource& from, std::int64_t offset, unsigned hits)
    {
        if ((hits & 1u) == 0)
            return true;
        if (!rowOnly_)
            return ReadEntryAt(from, offset,
                               [&](std::string_view l, std::string_view r) { Deliver(l, r); });
        Deliver({}, {});
        return true;
    }

    // Bytes past ASCII, or a long entry to judge, while the encoding waits:
    // the rest of the file decides it, before any of them is matched, and
    // the passes are made again for it. The bytes before were ASCII, whose
    // hits are the same in either encoding.
    bool Admit(const char* bytes, std::size_t size, std::int64_t offset)
    {
        if (!pending_ || (bytes && AllAscii(bytes, size)))
            return true;
        pending_ = false;
        EncodingDecision decision;
        if (!DecideFrom(source_.Descriptor(), textStart_, offset, decision, state_.Cancel))
            return false;
        if (decision.Text() != encoding_) {
            encoding_ = decision.Text();
            state_.Encoding = encoding_;
            stream_.SetEncoding(encoding_);
            if (textFor_.call)
                textFor_.call(textFor_.context, encoding_, state_);
            remake_();
        }
        return true;
    }

    // A search that needs to read again what it could not copy.
    LoadStatus CopyLost() const
    {
        errno = copyError_;
        return LoadStatus::ScratchError;
    }

    LoadStatus ReadFailed() const
    {
        return stream_.LongEntryLost() ? CopyLost() : LoadStatus::ReadError;
    }

    ByteSource& source_;
    SearchState& state_;
    HitReceiver receiver_;
    bool placed_;
    bool rowOnly_;
    TextEncoding encoding_;
    int copyError_;
    bool lazyBlanks_;
    TermStream stream_;
    bool pending_ = false;
    std::int64_t textStart_ = 0;
    SearchTextHook textFor_;
    std::function<void()> remake_; // the passes for the encoding decided
};

void StreamedSearch::FallbackSink::TakeChunk(const Chunk& chunk, std::int64_t offset)
{
    search_.Each(passes_[0], chunk, [&](std::string_view l, std::string_view r, HitPlace at) {
        search_.Deliver(l, r, at);
    });
    for (int k : {1, 2}) {
        if (!Needed(k) || (firstFound[k] >= 0 && !counting_))
            continue;
        std::int64_t found = 0;
        passes_[k].ScanChunk(chunk, [&](char*, std::uint32_t, char*, std::uint32_t) { ++found; });
        if (found != 0 && firstFound[k] < 0)
            firstFound[k] = offset;
        counted[k] += found;
    }
}

bool StreamedSearch::FallbackSink::TakeLongEntry(ByteSource& from, std::int64_t offset,
                                                 unsigned hits)
{
    if (!search_.DeliverLong(from, offset, hits))
        return false;
    for (int k : {1, 2}) {
        if ((hits & (1u << k)) == 0 || !Needed(k))
            continue;
        if (firstFound[k] < 0)
            firstFound[k] = offset;
        ++counted[k];
    }
    return true;
}

LoadStatus StreamedSearch::RunPrefix()
{
    Pass pass(state_.SearchText, true, encoding_, state_.Folds);
    stream_.SetProbe(pass.StreamProbe(), pass.StreamChanges());
    remake_ = [&] {
        std::destroy_at(&pass);
        std::construct_at(&pass, state_.SearchText, true, encoding_, state_.Folds);
        stream_.SetProbe(pass.StreamProbe(), pass.StreamChanges());
    };
    PassSink sink(*this, pass);
    if (!stream_.Run(source_.Position(), Judges{&pass, 1, true}, sink))
        return ReadFailed();
    return LoadStatus::Loaded;
}

LoadStatus StreamedSearch::RunRegular()
{
    FallbackTexts texts = FallbackTextsOf(state_.SearchText, encoding_, state_.FallbackSteps);
    Pass passes[3] = {Pass(texts[0], false, encoding_, state_.Folds),
                      Pass(texts[1], false, encoding_, state_.Folds),
                      Pass(texts[2], false, encoding_, state_.Folds)};
    stream_.SetProbe(passes[0].StreamProbe(), passes[0].StreamChanges());
    remake_ = [&] {
        texts = FallbackTextsOf(state_.SearchText, encoding_, state_.FallbackSteps);
        for (int k = 0; k < 3; ++k) {
            std::destroy_at(&passes[k]);
            std::construct_at(&passes[k], texts[k], false, encoding_, state_.Folds);
        }
        stream_.SetProbe(passes[0].StreamProbe(), passes[0].StreamChanges());
    };
    FallbackSink first(*this, texts, passes);
    if (!stream_.Run(source_.Position(), Judges{passes, 3, false}, first))
        return ReadFailed();
    for (int k : {1, 2}) {
        if (!TryShorter(texts, static_cast<std::size_t>(k), state_.HitCount))
            continue;
        state_.SearchText = texts[k];
        if (first.firstFound[k] < 0)
            continue;
        if (!source_.Regular()) {
            // Read once: a count is known already, fields are gone.
            if (!rowOnly_)
                return CopyLost();
            for (std::int64_t i = 0; i < first.counted[k]; ++i)
                Deliver({}, {});
            continue;
        }
        stream_.SetProbe(passes[k].StreamProbe(), passes[k].StreamChanges());
        PassSink again(*this, passes[k]);
        if (!stream_.Run(first.firstFound[k], Judges{&passes[k], 1, false}, again))
            return ReadFailed();
    }
    return LoadStatus::Loaded;
}

} // namespace

LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor)
{
    state.HitCount = 0;
    ByteSource source(fd);
    source.SetCancel(state.Cancel);
    PreparedInput input;
    if (const LoadStatus status =
            PrepareInput(source, requested, CopyRules{true, true, false, !state.Folds.Any()},
                         state.Cancel, input);
        status != LoadStatus::Loaded)
        return status;
    state.Encoding = input.encoding;
    if (textFor.call)
        textFor.call(textFor.context, input.encoding, state);
    StreamedSearch search(*input.source, state, receiver, detail, input.encoding, !input.copied,
                          input.copyError);
    if (input.pending)
        search.DecideOnTheWay(input.textStart, textFor);
    return search.Run();
}

} // namespace detail

LoadStatus SearchTermFile(const std::string& termFileName, SearchState& state, HitReceiver receiver,
                          HitDetail detail, FileEncoding encoding, SearchTextHook textFor)
{
    const detail::FileHandle file = detail::OpenTermFile(termFileName, detail::FileKind::Any);
    state.HitCount = 0;
    if (!file)
        return LoadStatus::CannotOpen;
    return detail::SearchInput(file.get(), state, receiver, detail, encoding, textFor);
}

LoadStatus SearchTermFile(std::FILE* file, SearchState& state, HitReceiver receiver,
                          HitDetail detail, FileEncoding encoding, SearchTextHook textFor)
{
    return detail::SearchInput(platform::DescriptorOf(file), state, receiver, detail, encoding,
                               textFor);
}

} // namespace glossik
