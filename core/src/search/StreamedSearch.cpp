// The streamed search: SearchTermFile, and a table's search of a file it has
// not read. The input's encoding is found first (InputEncoding), then the
// file streams through TermStream once, each chunk matched by the passes of
// the search (SearchPass); a regular search's fallback texts are looked for
// during the same read.

#include "search/StreamedSearch.h"
#include "encoding/EncodingDetection.h"
#include "encoding/InputEncoding.h"
#include "glossik/EntryFile.h"
#include "glossik/testing/FormSearches.h"
#include "index/Chunk.h"
#include "match/SearchPass.h"
#include "search/HitSpool.h"
#include "search/SearchRounds.h"
#include "search/TermStream.h"
#include "source/ByteSource.h"
#include "source/TermFile.h"
#include "text/TextRules.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdint>
#include <string>

namespace glossik {
namespace detail {
namespace {

// One streamed search in one encoding. With a judge, the search runs in its
// guess: hits are held back until the judge decides, and handed on if the
// guess was right; if not, nothing is handed on and wrongGuess is set.
class StreamedSearch {
public:
    // placed: the source is the file itself, which can be read again where
    // a hit was found.
    StreamedSearch(ByteSource& source, SearchState& state, HitReceiver receiver, HitDetail detail,
                   TextEncoding encoding, EncodingJudge* judge, bool placed)
        : source_(source), state_(state), receiver_(receiver),
          // Hits held for the encoding's verdict keep their fields; so do a
          // kernel file's (no size: its text is made afresh at every read).
          placed_(placed && source.Regular() && source.Size() > 0 && receiver.TakesPlaces() &&
                  !(judge != nullptr && judge->holdHits)),
          rowOnly_(detail == HitDetail::RowOnly), encoding_(encoding), judge_(judge),
          // A text with "_" or a blank needs the underscore pass on every
          // second field; any other text finds the same occurrences without
          // it, and only the hits get it.
          lazyBlanks_(Indexable(state.SearchText)), stream_(source, lazyBlanks_, encoding),
          holding_(judge != nullptr && judge->holdHits)
    {
        state.HitCount = 0;
        state.Encoding = encoding;
        stream_.KeepLongEntries(!rowOnly_);
        stream_.SetCancel(state.Cancel);
    }

    // Whether the hits held for the verdict could not all be kept: the
    // search failed for that alone, and nothing was handed on.
    bool HeldHitsLost() const { return heldLost_; }

    LoadStatus Run(bool& wrongGuess)
    {
        wrongGuess = false;
        return state_.PrefixMode != 0 ? RunPrefix(wrongGuess) : RunRegular(wrongGuess);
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

    private:
        StreamedSearch& search_;
        const Pass& pass_;
    };

    // The first read of a regular search: the text's hits are handed on,
    // and its shorter fallback texts are looked for too. A regular file
    // notes where each first finds something, so that a retry reads only
    // from there on, or not at all; other input cannot be read again, so
    // their hits are set aside until the longer text's first hit shows
    // that they are not needed.
    class FallbackSink final : public StreamSink {
    public:
        FallbackSink(StreamedSearch& search, const FallbackTexts& texts, const Pass (&passes)[3])
            : search_(search), texts_(texts), passes_(passes), rereadable_(search.source_.Regular())
        {
        }
        void TakeChunk(const Chunk& chunk, std::int64_t offset) override;
        bool TakeLongEntry(ByteSource& from, std::int64_t offset, unsigned hits) override;

        std::int64_t firstFound[3] = {-1, -1, -1};
        HitSpool spools[3];

    private:
        // Pass k's hits count only while every longer text has none so far.
        bool Needed(int k) const
        {
            return TryShorter(texts_, static_cast<std::size_t>(k),
                              search_.state_.HitCount + (k == 1 ? 0 : spools[1].Count()));
        }

        StreamedSearch& search_;
        const FallbackTexts& texts_;
        const Pass (&passes_)[3];
        bool rereadable_;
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

    LoadStatus RunPrefix(bool& wrongGuess);
    LoadStatus RunRegular(bool& wrongGuess);

    // Calls hit(left, right, place) for each hit of pass in chunk: its
    // place in the file with empty fields when the receiver keeps places
    // and the hit has one, else its fields, the second with blanks for
    // underscores.
    template <class Hit> void Each(const Pass& pass, const Chunk& chunk, Hit&& hit)
    {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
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
        // The held hits are lost: a later one alone would look like a whole answer.
        if (heldFailed_)
            return;
        if (holding_) {
            if (!judge_->Decided(false)) {
                held_.Add(left, right, rowOnly_);
                ++state_.HitCount;
                // No room for more: the encoding is decided before the search
                // goes on (see SearchInput).
                if (held_.Failed()) {
                    heldLost_ = true;
                    stream_.Stop();
                }
                return;
            }
            Release(); // a wrong guess stops the reading before any hit
            if (heldFailed_)
                return;
        }
        if (rowOnly_)
            receiver_(state_.HitCount++, {}, {});
        else
            receiver_(state_.HitCount++, left, right, at);
    }

    // Hands on what was held once the judge has found the guess right.
    void Release()
    {
        holding_ = false;
        std::int64_t row = 0;
        heldFailed_ = !held_.Replay(
            [&](std::string_view left, std::string_view right) { receiver_(row++, left, right); });
        heldError_ = errno;
        held_.Drop();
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

    LoadStatus ReadFailed() const
    {
        return stream_.ScratchFailed() ? LoadStatus::ScratchError : LoadStatus::ReadError;
    }

    // The end of the read: the held hits go out, or their loss is the answer.
    LoadStatus Finish()
    {
        if (holding_)
            Release();
        if (!heldFailed_)
            return LoadStatus::Loaded;
        errno = heldError_; // the reading went on after the failed release
        return LoadStatus::ScratchError;
    }

    ByteSource& source_;
    SearchState& state_;
    HitReceiver receiver_;
    bool placed_;
    bool rowOnly_;
    TextEncoding encoding_;
    EncodingJudge* judge_;
    bool lazyBlanks_;
    TermStream stream_;
    HitSpool held_;
    bool holding_;
    bool heldFailed_ = false;
    int heldError_ = 0;
    bool heldLost_ = false;
};

void StreamedSearch::FallbackSink::TakeChunk(const Chunk& chunk, std::int64_t offset)
{
    search_.Each(passes_[0], chunk, [&](std::string_view l, std::string_view r, HitPlace at) {
        search_.Deliver(l, r, at);
    });
    for (int k : {1, 2}) {
        if (!Needed(k)) {
            spools[k].Drop();
            continue;
        }
        if (rereadable_) {
            if (firstFound[k] >= 0)
                continue;
            bool found = false;
            passes_[k].ScanChunk(chunk,
                                 [&](char*, std::uint32_t, char*, std::uint32_t) { found = true; });
            if (found)
                firstFound[k] = offset;
        } else {
            search_.Each(passes_[k], chunk, [&](std::string_view l, std::string_view r, HitPlace) {
                spools[k].Add(l, r, search_.rowOnly_);
            });
        }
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
        if (rereadable_) {
            if (firstFound[k] < 0)
                firstFound[k] = offset;
        } else if (search_.rowOnly_) {
            spools[k].Add({}, {}, true);
        } else if (!search_.ReadEntryAt(from, offset, [&](std::string_view l, std::string_view r) {
                       spools[k].Add(l, r, false);
                   })) {
            return false;
        }
    }
    return true;
}

LoadStatus StreamedSearch::RunPrefix(bool& wrongGuess)
{
    const Pass pass(state_.SearchText, true, encoding_, state_.Folds);
    stream_.SetProbe(pass.StreamProbe(), pass.StreamChanges());
    stream_.SetJudge(judge_);
    PassSink sink(*this, pass);
    if (!stream_.Run(source_.Position(), Judges{&pass, 1, true}, sink))
        return ReadFailed();
    if (heldLost_)
        return LoadStatus::ScratchError;
    if (judge_ && judge_->Wrong(true)) {
        wrongGuess = true;
        return LoadStatus::Loaded;
    }
    return Finish();
}

LoadStatus StreamedSearch::RunRegular(bool& wrongGuess)
{
    const FallbackTexts texts = FallbackTextsOf(state_.SearchText, encoding_, state_.FallbackSteps);
    const Pass passes[3] = {Pass(texts[0], false, encoding_, state_.Folds),
                            Pass(texts[1], false, encoding_, state_.Folds),
                            Pass(texts[2], false, encoding_, state_.Folds)};
    stream_.SetProbe(passes[0].StreamProbe(), passes[0].StreamChanges());
    stream_.SetJudge(judge_);
    FallbackSink first(*this, texts, passes);
    if (!stream_.Run(source_.Position(), Judges{passes, 3, false}, first))
        return ReadFailed();
    if (heldLost_)
        return LoadStatus::ScratchError;
    stream_.SetJudge(nullptr);
    if (judge_ && judge_->Wrong(true)) {
        wrongGuess = true;
        return LoadStatus::Loaded;
    }
    // Released at the end, or already at a hit after the judge decided.
    if (const LoadStatus status = Finish(); status != LoadStatus::Loaded)
        return status;
    for (int k : {1, 2}) {
        if (!TryShorter(texts, static_cast<std::size_t>(k), state_.HitCount))
            continue;
        state_.SearchText = texts[k];
        stream_.SetProbe(passes[k].StreamProbe(), passes[k].StreamChanges());
        if (!source_.Regular()) {
            if (!first.spools[k].Replay(
                    [&](std::string_view l, std::string_view r) { Deliver(l, r); }))
                return LoadStatus::ScratchError;
        } else if (first.firstFound[k] >= 0) {
            PassSink again(*this, passes[k]);
            if (!stream_.Run(first.firstFound[k], Judges{&passes[k], 1, false}, again))
                return LoadStatus::ReadError;
        }
    }
    return LoadStatus::Loaded;
}

} // namespace

LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor, bool mayRepeat)
{
    state.HitCount = 0;
    ByteSource source(fd);
    source.SetCancel(state.Cancel);
    const std::int64_t start = source.Position();
    PreparedInput input;
    if (const LoadStatus status = PrepareInput(source, requested, input);
        status != LoadStatus::Loaded)
        return status;
    const std::string typed = state.SearchText;
    TextEncoding encoding = input.encoding;
    state.Encoding = encoding;
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    EncodingJudge judge;
    judge.guess = encoding;
    judge.holdHits = !mayRepeat;
    bool wrongGuess = false;
    // A UTF-16 file is searched in a UTF-8 copy, whose places are not the file's.
    const bool placed = input.source == &source;
    StreamedSearch guessed(*input.source, state, receiver, detail, encoding,
                           input.guessed ? &judge : nullptr, placed);
    const LoadStatus status = guessed.Run(wrongGuess);
    if (status == LoadStatus::ScratchError && guessed.HeldHitsLost()) {
        // More hits than could be held until the verdict: the rest of the
        // file is judged first, a read without a search, then searched in
        // what it is.
        Utf8Check check;
        bool whole = false;
        if (!CheckRegular(fd, start, check, INT64_MAX, whole))
            return LoadStatus::ReadError;
        encoding = Utf8Verdict(check, whole);
    } else if (status != LoadStatus::Loaded || !wrongGuess) {
        return status;
    } else {
        encoding = judge.Verdict();
    }
    // The search again, in the encoding the whole file shows.
    state.SearchText = typed;
    state.Encoding = encoding;
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    if (!source.Seek(start))
        return LoadStatus::ReadError;
    return StreamedSearch(source, state, receiver, detail, encoding, nullptr, true).Run(wrongGuess);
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
