// A glossary's facts for the window's list, each from the one place that
// decides it for a search: the form from FormOfFile, the encoding from the
// encoding decision, the entries from the form's own reader.

#include "glossik/GlossaryFacts.h"

#include "glossik/testing/FormSearches.h"

#include "encoding/EncodingDecision.h"
#include "formats/TbxReader.h"
#include "platform/Files.h"
#include "source/TermFile.h"

#include <cerrno>

namespace glossik {
namespace {

// Counts a TBX file's entries and keeps the languages it names.
class CountingSink final : public EntrySink {
public:
    // Both the count and the languages go straight into the caller's facts, so what was read
    // before a failure or a cancel stays there.
    CountingSink(GlossaryFacts& facts, const std::atomic<bool>* cancel)
        : facts_(facts), cancel_(cancel)
    {
    }
    void Add(std::string_view, std::string_view, std::string_view) override { ++facts_.entries; }
    // A null cancel means the read cannot be stopped from outside.
    bool Stopped() const override { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    void Language(std::string_view name) override { facts_.languages.emplace_back(name); }

private:
    GlossaryFacts& facts_;
    const std::atomic<bool>* cancel_;
};

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

// Works from the cheapest fact to the dearest: type of file, form, encoding, then the entry count,
// which needs a full read. A failure at one step returns at once with the facts found before it
// still filled in.
GlossaryFacts ReadGlossaryFacts(const std::string& name, const TbxOptions& tbx,
                                const std::atomic<bool>* cancel)
{
    GlossaryFacts facts;
    const auto fail = [&facts](LoadStatus status, int error) {
        facts.status = status;
        facts.error = error;
        return facts;
    };
    platform::FileStatus st;
    if (!platform::StatusOfName(name, st))
        return fail(LoadStatus::CannotOpen, errno);
    // Turned away by type before the encoding is looked at: a directory gives EISDIR, a device or
    // FIFO EINVAL.
    if (st.type != platform::FileType::Regular)
        return fail(LoadStatus::CannotOpen,
                    st.type == platform::FileType::Directory ? EISDIR : EINVAL);
    facts.form = FormOfFile(name);
    {
        // The handle is needed only for the encoding decision; the readers below take the name and
        // open the file themselves.
        detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
        if (!file)
            return fail(LoadStatus::CannotOpen, errno);
        detail::EncodingDecision decision;
        if (!detail::DecideFile(file.get(), 0, FileEncoding::Detect, decision, cancel))
            return fail(LoadStatus::ReadError, errno);
        facts.encoding = decision.found;
        facts.bigEndian = decision.bigEndian;
    }
    // A search given up is told from a real read error by errno alone: both are ReadError, this
    // one with ECANCELED.
    if (Cancelled(cancel))
        return fail(LoadStatus::ReadError, ECANCELED);
    switch (facts.form.format) {
    case GlossaryFormat::Tbx: {
        CountingSink sink(facts, cancel);
        const LoadStatus status = ReadTbxFile(name, tbx, sink, facts.reason);
        // The cancel flag is asked first, since a reader stopped through the sink need not have
        // set errno.
        if (status != LoadStatus::Loaded)
            return fail(status, Cancelled(cancel) ? ECANCELED : errno);
        break;
    }
    case GlossaryFormat::Tab:
    case GlossaryFormat::Csv: {
        const LoadStatus status =
            CountGlossaryEntries(name, facts.form.format, facts.entries, cancel);
        if (status != LoadStatus::Loaded)
            return fail(status, errno);
        break;
    }
    case GlossaryFormat::Detect:
    case GlossaryFormat::Plain: {
        // The term file is loaded whole just to be counted, and the table goes when the case ends.
        TermTable table;
        const LoadStatus status = table.LoadTermFile(name);
        if (status != LoadStatus::Loaded)
            return fail(status, errno);
        facts.entries = table.EntryCount();
        break;
    }
    }
    return facts;
}

} // namespace glossik
