/*
 * Lists the terms of a text that occur in each glossary and hands every one on with its place in
 * the QString. The text is turned into UTF-8 once, together with a table that leads the index's
 * byte positions back to UTF-16. Each index moves from kept_ into a map local to the call, which
 * replaces kept_ at the end, so an index not reached is dropped, also after a cancel.
 */
#include "InTextSearch.h"

#include "GlossaryPlace.h"

#include "glossik/Cp932Encoding.h"

#include <cerrno>

namespace glossik::formats {
namespace {

// Where each byte of text's UTF-8 falls in its UTF-16, one past the end too.
std::vector<qsizetype> Utf16Offsets(const QString& text, std::string& utf8)
{
    utf8.clear();
    std::vector<qsizetype> at;
    // One UTF-16 unit gives at most three bytes, and a surrogate pair four for its two units, so
    // the table never outgrows this.
    at.reserve(static_cast<std::size_t>(text.size()) * 3 + 1);
    for (qsizetype i = 0; i < text.size();) {
        // A pair has to be converted whole; its halves on their own are not valid text and would
        // lose the character.
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const QByteArray bytes = text.mid(i, units).toUtf8();
        utf8.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // Each byte of a character points to its first unit: "a😀b" gives 0, 1, 1, 1, 1, 3 and,
        // from the push after the loop, 4.
        at.insert(at.end(), static_cast<std::size_t>(bytes.size()), i);
        i += units;
    }
    at.push_back(text.size());
    return at;
}

} // namespace

std::vector<GlossaryOutcome> InTextIndexes::List(const std::vector<GlossaryRef>& glossaries,
                                                 const QString& text, bool all,
                                                 const std::atomic<bool>* cancel,
                                                 const std::function<void(const InTextHit&)>& hit,
                                                 const TermIndexOptions& options)
{
    rebuilt_ = false;
    std::string utf8;
    const std::vector<qsizetype> at = Utf16Offsets(text, utf8);
    std::map<std::string, KeptTermIndex> used;
    std::vector<GlossaryOutcome> outcomes;
    int64_t row = 0;
    for (const GlossaryRef& glossary : glossaries) {
        if (cancel && cancel->load())
            break;
        const GlossaryPlace place = PlaceOf(glossary.name, glossary.folder);
        GlossaryOutcome& outcome = outcomes.emplace_back();
        outcome.name = glossary.name;
        outcome.shown = place.shown.isEmpty() ? glossary.name : place.shown;
        // Rows run on across glossaries: after one with 3 hits, the next starts at row 3.
        outcome.firstRow = row;
        const std::string name = CoreName(place.open);
        // The same file named twice is listed twice, from one index.
        auto kept = used.find(name);
        if (kept == used.end()) {
            // Extracting the node moves a kept index over without copying it; a name not seen
            // before starts with an empty one.
            auto node = kept_.extract(name);
            kept =
                node.empty() ? used.try_emplace(name).first : used.insert(std::move(node)).position;
        }
        KeptTermIndex& index = kept->second;
        index.IndexAsUtf8(&encoding::AppendUtf8);
        std::string reason;
        // Cleared because errno is copied into the outcome below, where a value left by an earlier
        // call would pass for this glossary's.
        errno = 0;
        const LoadStatus status = index.Refresh(
            name,
            [&](EntryTable& table) {
                if (read_)
                    return read_(name, table, reason);
                TbxOptions tbx;
                tbx.cp932 = &encoding::DecodeAt;
                return ReadGlossaryEntries(name, GlossaryFormat::Detect, table,
                                           FileEncoding::Detect, tbx, &reason);
            },
            options);
        rebuilt_ = rebuilt_ || index.Rebuilt();
        outcome.status = status;
        outcome.error = errno;
        outcome.reason = QString::fromStdString(reason);
        if (status != LoadStatus::Loaded)
            continue;
        const EntryTable& entries = index.Entries();
        outcome.encoding = entries.Encoding();
        for (const ListedTerm& term : index.Index().List(utf8, all)) {
            InTextHit listed;
            listed.first = entries.First(term.entry);
            listed.second = entries.Second(term.entry);
            listed.comment = entries.Comment(term.entry);
            listed.encoding = entries.Encoding();
            // In "a😀b" a term at byte 1 of length 4 gives offset at[1] = 1 and length at[5] - 1 =
            // 2.
            listed.offset = at[term.at.offset];
            listed.length = at[term.at.offset + term.at.length] - listed.offset;
            hit(listed);
            ++row;
            ++outcome.hits;
        }
    }
    kept_ = std::move(used);
    return outcomes;
}

} // namespace glossik::formats
