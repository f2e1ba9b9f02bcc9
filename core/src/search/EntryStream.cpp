// A glossary searched as its reader produces entries: they gather in a
// small table that is searched and emptied whenever it fills, so the whole
// glossary is never held.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "match/SearchPass.h"
#include "search/SearchRounds.h"

namespace glossik {
namespace {

// About a quarter of a megabyte of fields a batch: enough that a search is
// not called entry by entry, small enough to stay in the cache.
constexpr std::size_t kBatchBytes = std::size_t{1} << 18;

class BatchSearch final : public EntrySink {
public:
    BatchSearch(TextEncoding encoding, const detail::Pass& pass, SearchState& state,
                const EntryHitReceiver& receiver)
        : pass_(pass), state_(state), receiver_(receiver)
    {
        batch_.Clear(encoding);
    }

    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        if (Stopped())
            return;
        // An entry larger than a batch is searched where the reader holds
        // it, so that a record of a gigabyte is never copied.
        if (first.size() + second.size() >= kBatchBytes) {
            Flush();
            detail::ScanLongEntry(first, second, comment, pass_, state_, receiver_);
            return;
        }
        batch_.Add(first, second, comment);
        if (batch_.Bytes() >= kBatchBytes)
            Flush();
    }

    bool Stopped() const override { return detail::Cancelled(state_); }

    void Flush()
    {
        detail::ScanEntries(batch_, pass_, state_, receiver_);
        batch_.Clear(batch_.Encoding());
    }

private:
    EntryTable batch_;
    const detail::Pass& pass_;
    SearchState& state_;
    const EntryHitReceiver& receiver_;
};

} // namespace

LoadStatus SearchEntryStream(TextEncoding encoding, const EntryProducer& produce,
                             SearchState& state, const EntryHitReceiver& receiver,
                             SearchTextHook textFor)
{
    if (textFor.call)
        textFor.call(textFor.context, encoding, state);
    LoadStatus status = LoadStatus::Loaded;
    detail::RunSearchRounds(state, encoding, [&](const detail::Pass& pass) {
        if (status != LoadStatus::Loaded || detail::Cancelled(state))
            return;
        BatchSearch batches(encoding, pass, state, receiver);
        status = produce(batches);
        // What was read before a failure is still searched.
        batches.Flush();
    });
    return status == LoadStatus::Loaded ? detail::CancelledStatus(state) : status;
}

} // namespace glossik
