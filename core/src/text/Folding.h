#pragma once
// The folds (glossik/TextFolds.h) as text: a text is first put in its one
// form (UTF-8's of UnicodeForms.h, or the code page 932 twins under one
// code), then folded in its own encoding, so a code page 932 glossary is
// folded as it stands, with no conversion. kana: hiragana becomes katakana;
// width: full-width ASCII becomes ASCII (＿ aside, which the underscore pass
// reads) and half-width katakana full-width, a following separate sound
// mark joined in; small: small kana become full-size (ッ/っ stay); long: a
// run of ー or ｰ after a katakana letter and before no other is dropped; case:
// lower-cased as the search's rules do. A fold may change lengths (ＡＢＣ is
// 9 bytes, abc 3), so a copy maps offsets back to the file's bytes; it never
// changes or makes a byte 0x20 or below, so field boundaries map exactly.

#include "glossik/TermSearch.h"
#include "glossik/TextFolds.h"
#include "text/UnicodeForms.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail::folding {

// The text in its one form, folded.
std::string Folded(std::string_view text, TextEncoding encoding, const TextFolds& folds);
// The same, appended to out.
void AppendFolded(std::string_view text, TextEncoding encoding, const TextFolds& folds,
                  std::string& out);

// A folded copy of a text, and where its characters lie in the text.
class FoldedCopy {
public:
    void Make(std::string_view text, TextEncoding encoding, const TextFolds& folds);
    const std::string& Text() const { return copy_; }
    std::string& Text() { return copy_; }
    // An offset inside a character that changed length maps to the start of
    // it; one just after a dropped mark, to after the mark.
    std::size_t ToFile(std::size_t copyOffset) const;

    // Where a character of the text that changed length lies.
    struct Run {
        std::size_t file, fileEnd, copy, copyEnd;
    };

private:
    std::string copy_;
    std::vector<Run> runs_;
    forms::CanonicalCopy canonical_; // UTF-8's one form, when the text needed it
    bool viaCanonical_ = false;
    std::string twins_; // code page 932's
};

} // namespace glossik::detail::folding

namespace glossik::detail::folding {

// The bytes a file may hold for one character of a folded text (in the
// text's encoding): the character itself, and every character of the
// ranges the folds touch whose fold begins with it (a code page twin, the
// other kana, a half-width letter that takes a following sound mark with
// it, a capital). An occurrence of the folded text in a file's folded copy
// has one of them where the character stands; the file's one form aside
// (UTF-8 changes are checked apart).
std::vector<std::string> VariantsOf(std::string_view foldedChar, TextEncoding encoding,
                                    const TextFolds& folds);

} // namespace glossik::detail::folding
