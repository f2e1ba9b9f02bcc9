#pragma once
// The one form UTF-8 text is compared in, the code page's twin codes carried
// over to Unicode: NFC, and the characters a Linux conversion writes where
// Windows writes another (WAVE DASH U+301C for FULLWIDTH TILDE U+FF5E, MINUS
// SIGN U+2212 for FULLWIDTH HYPHEN-MINUS U+FF0D, DOUBLE VERTICAL LINE U+2016
// for PARALLEL TO U+2225, EM DASH U+2014 for HORIZONTAL BAR U+2015, and
// U+00A2, U+00A3, U+00AC for U+FFE0, U+FFE1, U+FFE2, BROKEN BAR U+00A6 for
// U+FFE4, and Å U+00C5 for ANGSTROM SIGN U+212B) as the Windows ones,
// YEN SIGN as "\" and OVERLINE as "~", the bytes 0x5C and 0x7E of the code
// page. The forms chosen are those the conversion layer turns a typed text
// into, so a typed text is already in it.
//
// A file's text is put into the form only where it holds a character that
// changes (a "change"): the search looks for those first, and text without
// any is compared as it stands. The form may change lengths (a decomposed
// が is 6 bytes, the composed one 3), so a copy keeps where each changed
// run lies, and offsets map between the copy and the file.

#include "text/ChangePatterns.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail::forms {

// The text in the one form; bytes that start no valid character stay.
std::string Canonical(std::string_view text);

// Whether a text in the one form holds a character that stands for others
// too (a composed character, a letter a mark joins into another, the
// ideograph a compatibility one becomes, a Windows form of a pair, "\" or
// "~", a combining mark): only such a text can find anything in a file's
// changes.
bool HoldsVariant(std::string_view canonicalText);

// The first position at or after from where a change starts, or size.
std::size_t NextChange(const char* text, std::size_t from, std::size_t size);

// The changes that may bear on one text in the one form: those that become
// one of its characters (a Linux form, a compatibility ideograph, a
// singleton), the marks its composed characters decompose into, and the
// marks that join one of its characters into another. A chunk without any
// compares as its bytes stand, so a file that holds changes elsewhere, or
// none, is scanned for a few byte patterns only, not for every change.

class ChangeFilter {
public:
    static constexpr std::size_t kMaxPatterns =
        ChangePatterns::kMax; // past a handful, the full scan is as quick

    explicit ChangeFilter(std::string_view canonicalText);
    // The first position at or after from where such a change starts, or
    // size.
    std::size_t Next(const char* text, std::size_t from, std::size_t size) const;
    // What the index can look for instead: a chunk without any holds none
    // of these changes. Inactive when every change counts, or none. A
    // filter of a text's beginning asks for no more than the text's.
    ChangePatterns Patterns() const;

private:
    std::size_t Candidate(const unsigned char* p, std::size_t i, std::size_t size) const;
    bool every_ = false;           // too many to list: every change counts
    bool rareLeads_ = false;       // some lie under lead bytes 0xCC-0xE1, 0xEA or 0xF0
    std::vector<char32_t> points_; // sorted
    std::vector<BytePattern> patterns_;
};

// A copy of a text in the one form, and where its changed runs lie. A run
// never takes in a byte 0x20 or below, so field boundaries (separators, CR,
// LF) map exactly.
class CanonicalCopy {
public:
    // Copies text; false, leaving the copy as it was, when text holds no
    // change.
    bool Make(std::string_view text);
    const std::string& Text() const { return copy_; }
    std::string& Text() { return copy_; }

    // Offsets between file and copy; an offset inside a changed run maps to
    // the start of the run.
    std::size_t ToCopy(std::size_t fileOffset) const;
    std::size_t ToFile(std::size_t copyOffset) const;

private:
    struct Run {
        std::size_t file, fileEnd, copy, copyEnd;
    };
    std::string copy_;
    std::vector<Run> runs_;
};

} // namespace glossik::detail::forms
