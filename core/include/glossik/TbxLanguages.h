#pragma once
// Language tags as TBX files write them, matched by their primary subtag
// both ways ("en" = "en-US" = "en-GB"; the reader prefers the exact tag in a
// concept that has both), and the languages a file holds, for a front end
// that chooses the pair it reads.

#include "glossik/Glossary.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glossik {

// Whole tags alike, letter case aside.
bool ExactLanguage(std::string_view a, std::string_view b);
// Primary subtags alike ("en-US" and "EN_gb" are both "en"); never for an
// empty tag.
bool SameLanguage(std::string_view a, std::string_view b);

struct TbxLanguageList {
    // The most languages kept: a file naming more is cut (and says so).
    static constexpr std::size_t kMost = 1000;
    // The longest tag kept; longer ones name no language anyone types.
    static constexpr std::size_t kLongestTag = 64;

    std::string document;              // the file's own xml:lang, if any
    std::vector<std::string> sections; // as its language sections name them, first seen first
    bool cut = false;
    // Whether any section is Japanese, or English, the list cut or not: the
    // pair a window offers first never hangs on the file's thousandth tag.
    bool japanese = false, english = false;

    // By primary subtag, among the sections' languages. A cut list may
    // hold a language it does not show: then "not there" is not known.
    bool Has(std::string_view language) const;
};

// Reads a TBX file through, keeping only its languages; errors as
// ReadTbxFile's. A raised cancel ends the read (ReadError, ECANCELED).
LoadStatus ReadTbxLanguages(const std::string& name, const TbxOptions& options,
                            TbxLanguageList& list, std::string& error,
                            const std::atomic<bool>* cancel = nullptr);

// The pair a reader who chose none is given: Japanese with English where
// the file has both; otherwise first and second stay empty and the reader
// pairs the file's own language with the first other (false).
bool JapaneseWithEnglish(const TbxLanguageList& list, TbxOptions& options);
// The reader's own pair, named: the file's own language (else the first
// section's) with the first section of another; false when there is none.
bool DocumentPair(const TbxLanguageList& list, TbxOptions& options);

} // namespace glossik
