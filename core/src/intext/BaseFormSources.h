#pragma once
// Terms in a text by their base forms: each source's words' base forms,
// one after another between unit separators, are indexed by a TermIndex of
// their own; a text's words' base forms are put the same way, so that a
// source found there stands on whole words, in order.

#include "glossik/TermIndex.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace glossik::detail {

class BaseFormSources {
public:
    // Null when the analysers do not run.
    static std::unique_ptr<BaseFormSources> Of(const EntryTable& table, const TextFolds& folds);

    // Adds to listed each entry found by base forms in the UTF-8 text,
    // where the exact listing has it later or not at all.
    void AddListed(std::string_view text, bool all, std::vector<ListedTerm>& listed) const;
    std::size_t ReservedBytes() const;

private:
    TextFolds folds_;
    EntryTable keys_;
    std::vector<std::uint32_t> entries_; // each key's entry in the glossary
    TermIndex index_;
};

} // namespace glossik::detail
