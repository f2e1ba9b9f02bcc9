#pragma once
// The folding options: ways of writing that a search may take as one, each
// off unless asked for, so that a search without them is the usual one.
// They apply to the typed text and the glossary alike, in both modes and in
// the marks of a hit (Folding.h in the core holds the rules).

#include <optional>
#include <string>
#include <string_view>

namespace glossik {

struct TextFolds {
    bool kana = false;       // hiragana and katakana are one (ゔ/ヴ, small kana too)
    bool width = false;      // half-width and full-width forms are one
    bool letterCase = false; // Latin, Greek and Cyrillic case, full-width too
    bool longVowel = false;  // a long-vowel mark ending a katakana word may be left out
    bool small = false;      // small kana are one with full-size, the sokuon aside
    bool Any() const { return kana || width || letterCase || longVowel || small; }
    bool operator==(const TextFolds&) const = default;
};

// "kana,width,case,long,small" in any order and number, or "all"; nullopt
// for an empty list, an empty item or an unknown name.
std::optional<TextFolds> ParseFolds(std::string_view list);
// The folds that are on, as ParseFolds reads them ("" for none).
std::string FoldList(const TextFolds& folds);

} // namespace glossik
