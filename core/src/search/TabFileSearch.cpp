// A regular tab-separated file searched a piece at a time (see TabSearch.h).

#include "match/TabSearch.h"

#include "formats/TermParser.h"
#include "platform/Files.h"
#include "platform/Prefault.h"
#include "search/SearchRounds.h"
#include "source/ByteSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace glossik::detail {
namespace {

// How much is read at a time: small, since every page of fresh memory costs
// a fault, and the buffer is read through once.
constexpr std::size_t kPiece = std::size_t{1} << 17;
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

class TabFileSearch {
public:
    TabFileSearch(ByteSource& source, std::int64_t textStart, TextEncoding encoding,
                  SearchState& state, const EntryHitReceiver& receiver, SearchTextHook textFor,
                  PlacedHits* placed)
        : source_(source), state_(state), receiver_(receiver), textFor_(textFor), placed_(placed),
          textStart_(textStart), encoding_(encoding)
    {
        if (char* spare = SpareBuffer().exchange(nullptr)) {
            buffer_.reset(spare);
            capacity_ = kBuffer;
        }
    }

    ~TabFileSearch()
    {
        if (capacity_ == kBuffer)
            std::free(SpareBuffer().exchange(buffer_.release()));
    }

    TabFileSearch(const TabFileSearch&) = delete;
    TabFileSearch& operator=(const TabFileSearch&) = delete;

    LoadStatus Run()
    {
        if (textFor_.call)
            textFor_.call(textFor_.context, encoding_, state_);
        RunSearchRounds(state_, encoding_, [&](const Pass& pass) {
            if (status_ == LoadStatus::Loaded)
                ReadPass(pass);
        });
        return status_ != LoadStatus::Loaded ? status_ : CancelledStatus(state_);
    }

private:
    // One pass over the file.
    void ReadPass(const Pass& pass)
    {
        if (!source_.Seek(textStart_)) {
            status_ = LoadStatus::ReadError;
            return;
        }
        // The hits handed straight on may go as places, while the bytes
        // are one to one with the file's (a hole reads as one byte).
        const bool placing = placed_ && placed_->file;
        std::int64_t offset = placing ? textStart_ : -1;
        TabPass tab(pass, state_, receiver_, placing ? placed_ : nullptr);
        std::size_t held = 0;
        for (;;) {
            if (capacity_ < held + kPiece) {
                // Only a line longer than a piece grows the buffer: in place
                // where the system can (a large block is moved by its pages,
                // not copied), so that a line of a gigabyte is held once.
                const std::size_t capacity = 2 * (held + kPiece);
                char* const larger = static_cast<char*>(std::realloc(buffer_.get(), capacity));
                if (!larger)
                    throw std::bad_alloc();
                static_cast<void>(buffer_.release());
                buffer_.reset(larger);
                // The pages the reads will fill, mapped in with one call
                // instead of a fault a page.
                platform::Prefault(larger + held, std::min(capacity - held, kPiece + 4096));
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
            std::memmove(b, b + cut, held - cut);
            held -= cut;
            if (offset >= 0)
                offset += static_cast<std::int64_t>(cut);
        }
    }

    ByteSource& source_;
    SearchState& state_;
    const EntryHitReceiver& receiver_;
    SearchTextHook textFor_;
    PlacedHits* placed_;
    std::int64_t textStart_;
    TextEncoding encoding_;
    LoadStatus status_ = LoadStatus::Loaded;
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> buffer_;
    std::size_t capacity_ = 0;
};

} // namespace

LoadStatus SearchTabFile(ByteSource& source, std::int64_t textStart, TextEncoding encoding,
                         SearchState& state, const EntryHitReceiver& receiver,
                         SearchTextHook textFor, PlacedHits* placed)
{
    // Shared before the first hit, which may come as a place in it; a
    // kernel file (no size: its text made afresh at every read) is not.
    if (placed && source.Size() > 0)
        placed->file = EntryFile::Share(source.Descriptor(), EntryFile::Form::Tab);
    return TabFileSearch(source, textStart, encoding, state, receiver, textFor, placed).Run();
}

} // namespace glossik::detail
