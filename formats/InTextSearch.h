#pragma once
// The window's side of terms in a text (glossik/TermIndex.h): each glossary
// found by the folder rule, its entries and the index of their sources kept
// from look-up to look-up while its file stays the same. Lives on the
// search thread, which alone builds and reads it. Qt Core only.

#include "GlossarySearch.h"

#include "glossik/TermIndex.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::formats {

// A listed entry, its fields in the glossary's encoding (the views hold only
// for the call), and where its term stands in the text, in UTF-16 units of
// the QString looked up.
struct InTextHit {
    std::string_view first;
    std::string_view second;
    std::string_view comment;
    TextEncoding encoding = TextEncoding::Cp932;
    qsizetype offset = 0;
    qsizetype length = 0;
};

class InTextIndexes {
public:
    // Reads a glossary's entries (ReadGlossaryEntries, as the search reads
    // them): tests put one that holds the search in its place.
    using Read =
        std::function<LoadStatus(const std::string& name, EntryTable& table, std::string& reason)>;
    void SetRead(Read read) { read_ = std::move(read); }

    // Lists the terms of text in each glossary, glossary after glossary, in
    // the order TermIndex::List gives; all lists every entry that occurs;
    // options fold the sources and the text, and match base forms.
    // A raised cancel stops before the next glossary; the outcomes then hold
    // the glossaries done.
    std::vector<GlossaryOutcome> List(const std::vector<GlossaryRef>& glossaries,
                                      const QString& text, bool all,
                                      const std::atomic<bool>* cancel,
                                      const std::function<void(const InTextHit&)>& hit,
                                      const TermIndexOptions& options = {});
    // Whether the last List built some glossary's index again.
    bool Rebuilt() const { return rebuilt_; }

private:
    // By the name opened; a glossary left out of a look-up is let go.
    std::map<std::string, KeptTermIndex> kept_;
    bool rebuilt_ = false;
    Read read_;
};

} // namespace glossik::formats
