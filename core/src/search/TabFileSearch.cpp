// A regular tab-separated file searched a piece at a time (see TabSearch.h).

#include "match/TabSearch.h"

#include "encoding/EncodingDetection.h"
#include "formats/TermParser.h"
#include "platform/Files.h"
#include "platform/Prefault.h"
#include "search/SearchRounds.h"
#include "source/ByteSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace glossik::detail {
namespace {

// How much is read at a time: small, since every page of fresh memory costs
// a fault, and the buffer is read through once.
constexpr std::size_t kPiece = std::size_t{1} << 17;
// Hits kept while the encoding is not known yet; past this the rest of the
// file is checked before the search starts over.
constexpr std::size_t kHeldBytes = std::size_t{16} << 20;
// The buffer a search starts with: a piece, and room for a line cut off at
// its end.
constexpr std::size_t kBuffer = 2 * kPiece;

// The last search's buffer, taken again with its pages in place. At exit it
// goes with the rest of the process's memory instead of being unmapped on
// its own, which costs a flush of the address translations.
std::atomic<char*>& SpareBuffer()
{
    static std::atomic<char*> spare{nullptr};
    return spare;
}

// Hits set aside in order until the encoding is known, as records of three
// lengths and their bytes.
class HeldHits {
public:
    bool Add(std::string_view first, std::string_view second, std::string_view comment)
    {
        if (bytes_.size() > kHeldBytes)
            return false;
        for (std::string_view field : {first, second, comment}) {
            const auto length = static_cast<std::uint32_t>(field.size());
            bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
            bytes_.append(field);
        }
        ++count_;
        return true;
    }

    // Hands them on in order, up to a cancel.
    void Replay(const SearchState& state, const EntryHitReceiver& receiver) const
    {
        std::size_t at = 0;
        for (std::int64_t row = 0; row < count_ && !Cancelled(state); ++row) {
            std::string_view fields[3];
            for (std::string_view& field : fields) {
                std::uint32_t length;
                std::memcpy(&length, bytes_.data() + at, sizeof length);
                at += sizeof length;
                field = {bytes_.data() + at, length};
                at += length;
            }
            receiver(row, fields[0], fields[1], fields[2]);
        }
    }

private:
    std::string bytes_;
    std::int64_t count_ = 0;
};

class TabFileSearch {
public:
    TabFileSearch(int fd, SearchState& state, const EntryHitReceiver& receiver,
                  SearchTextHook textFor, PlacedHits* placed)
        : fd_(fd), source_(fd), state_(state), receiver_(receiver), textFor_(textFor),
          placed_(placed)
    {
        source_.SetCancel(state.Cancel);
        if (char* spare = SpareBuffer().exchange(nullptr)) {
            buffer_.reset(spare);
            capacity_ = kBuffer;
        }
    }

    ~TabFileSearch()
    {
        if (capacity_ == kBuffer)
            delete[] SpareBuffer().exchange(buffer_.release());
    }

    TabFileSearch(const TabFileSearch&) = delete;
    TabFileSearch& operator=(const TabFileSearch&) = delete;

    bool Regular() const { return source_.Regular(); }

    // False for UTF-16, which is left to the reader of whole files.
    bool Start(FileEncoding requested, LoadStatus& status)
    {
        start_ = source_.Position();
        char head[4096];
        const std::int64_t got = platform::ReadAt(fd_, head, sizeof head, start_);
        if (got < 0) {
            status = LoadStatus::ReadError;
            return true;
        }
        bool bigEndian = false;
        const FileEncoding found =
            ResolveMark({head, static_cast<std::size_t>(got)}, requested,
                        static_cast<std::size_t>(got) < sizeof head, mark_, bigEndian);
        if (found == FileEncoding::Utf16)
            return false;
        status = LoadStatus::Loaded;
        if (found != FileEncoding::Detect) {
            encoding_ = found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
            decided_ = true;
            return true;
        }
        // The first bytes give a guess, and most often the verdict.
        bool whole = false;
        if (!CheckRegular(fd_, TextStart(), judge_.check, kJudgedAhead, whole)) {
            status = LoadStatus::ReadError;
            return true;
        }
        encoding_ = Utf8Verdict(judge_.check, whole);
        decided_ = whole || !judge_.check.Valid();
        judge_ = EncodingJudge{}; // the first pass checks every byte again
        return true;
    }

    LoadStatus Run()
    {
        const std::string typed = state_.SearchText;
        for (;;) {
            if (textFor_.call)
                textFor_.call(textFor_.context, encoding_, state_);
            bool again = false;
            RunSearchRounds(state_, encoding_, [&](const Pass& pass) {
                if (status_ != LoadStatus::Loaded || again)
                    return;
                if (decided_) {
                    ReadPass(pass, receiver_);
                    return;
                }
                again = !Judged(pass);
            });
            if (status_ != LoadStatus::Loaded)
                return status_;
            if (!again)
                return CancelledStatus(state_);
            state_.SearchText = typed; // the fallback may have cut it
        }
    }

private:
    std::int64_t TextStart() const { return start_ + static_cast<std::int64_t>(mark_); }

    // The first pass while the encoding is a guess: the bytes are checked as
    // they are read and the hits held. False when the pass must be run again
    // (the guess was wrong, or too many hits to hold).
    bool Judged(const Pass& pass)
    {
        HeldHits held;
        bool overflow = false;
        const EntryHitReceiver hold = [&](std::int64_t, std::string_view first,
                                          std::string_view second, std::string_view comment) {
            if (!overflow && !held.Add(first, second, comment))
                overflow = true;
        };
        ReadPass(pass, hold, &overflow);
        if (status_ != LoadStatus::Loaded)
            return true;
        if (overflow) {
            bool whole = false;
            if (!CheckRegular(fd_, source_.Position(), judge_.check, INT64_MAX, whole)) {
                status_ = LoadStatus::ReadError;
                return true;
            }
            judge_.ended = whole;
        }
        decided_ = true;
        const TextEncoding verdict = judge_.Verdict();
        if (overflow || verdict != encoding_) {
            encoding_ = verdict;
            state_.HitCount = 0;
            return false;
        }
        held.Replay(state_, receiver_);
        return true;
    }

    // One pass over the file; stop, when given, ends it early.
    void ReadPass(const Pass& pass, const EntryHitReceiver& receiver, const bool* stop = nullptr)
    {
        if (!source_.Seek(TextStart())) {
            status_ = LoadStatus::ReadError;
            return;
        }
        // The hits handed straight on may go as places, while the bytes
        // are one to one with the file's (a hole reads as one byte).
        const bool placing = placed_ && placed_->file && &receiver == &receiver_;
        std::int64_t offset = placing ? TextStart() : -1;
        TabPass tab(pass, state_, receiver, placing ? placed_ : nullptr);
        std::size_t held = 0;
        for (;;) {
            if (capacity_ < held + kPiece) {
                // Only a line longer than a piece grows the buffer.
                const std::size_t capacity = 2 * (held + kPiece);
                std::unique_ptr<char[]> larger(new char[capacity]);
                // The pages the reads will fill, mapped in with one call
                // instead of a fault a page.
                platform::Prefault(larger.get(), std::min(capacity, held + kPiece + 4096));
                if (held != 0)
                    std::memcpy(larger.get(), buffer_.get(), held);
                buffer_ = std::move(larger);
                capacity_ = capacity;
            }
            char* const b = buffer_.get();
            const std::int64_t read = source_.Read(b + held, kPiece);
            if (read < 0) {
                status_ = LoadStatus::ReadError;
                return;
            }
            if (source_.Substituted())
                offset = -1;
            // The first Ctrl-Z ends the text, as it ends a term file's.
            const auto n = static_cast<std::size_t>(read);
            const std::size_t text = TextEnd(b + held, n);
            if (!decided_)
                judge_.Feed(b + held, text, text < n);
            if (n == 0 || text < n) {
                tab.Search({b, held + text}, offset);
                return;
            }
            // What was held has no line feed: only the new bytes can end a
            // line, so a very long line is not looked through again.
            std::size_t cut = held + static_cast<std::size_t>(read);
            while (cut > held && b[cut - 1] != '\n')
                --cut;
            held += static_cast<std::size_t>(read);
            if (cut == 0 || b[cut - 1] != '\n')
                continue;
            tab.Search({b, cut}, offset);
            if (stop && *stop)
                return;
            std::memmove(b, b + cut, held - cut);
            held -= cut;
            if (offset >= 0)
                offset += static_cast<std::int64_t>(cut);
        }
    }

    int fd_;
    ByteSource source_;
    SearchState& state_;
    const EntryHitReceiver& receiver_;
    SearchTextHook textFor_;
    PlacedHits* placed_;
    std::int64_t start_ = 0;
    std::size_t mark_ = 0;
    TextEncoding encoding_ = TextEncoding::Cp932;
    bool decided_ = false;
    EncodingJudge judge_;
    LoadStatus status_ = LoadStatus::Loaded;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
};

} // namespace

bool SearchTabFile(int fd, SearchState& state, const EntryHitReceiver& receiver,
                   SearchTextHook textFor, FileEncoding encoding, LoadStatus& status,
                   PlacedHits* placed)
{
    TabFileSearch search(fd, state, receiver, textFor, placed);
    if (!search.Regular() || !search.Start(encoding, status))
        return false;
    // Shared before the first hit, which may come as a place in it; a
    // kernel file (no size: its text made afresh at every read) is not.
    platform::FileStatus st;
    if (placed && platform::StatusOf(fd, st) && st.size > 0)
        placed->file = EntryFile::Share(fd, EntryFile::Form::Tab);
    if (status != LoadStatus::Loaded)
        return true;
    status = search.Run();
    return true;
}

} // namespace glossik::detail
