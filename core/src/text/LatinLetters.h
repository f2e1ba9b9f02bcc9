#pragma once
// The Latin letters and digits of a text, for finding terms in it: letter
// case is ignored for the Latin letters alone (A-Z and the full-width
// Ａ-Ｚ; Greek, Cyrillic and everything else match exactly), and a term
// that begins or ends with a letter or digit must stand at a word boundary
// there, so that "cat" is not found in "concatenate". Lengths never change,
// so offsets in a folded copy are those of the text.

#include "glossik/TermSearch.h"

#include <cstddef>

namespace glossik::detail::latin {

// Lower-cases A-Z and the full-width capitals, in place.
void FoldInPlace(char* text, std::size_t size, TextEncoding encoding);

// The length of the character at text[pos] (pos < size), as the encoding's
// rules cut it: a lead byte and the byte after it in code page 932, a lead
// byte and its continuation bytes in UTF-8; any other byte stands alone.
std::size_t CharLength(const char* text, std::size_t pos, std::size_t size, TextEncoding encoding);

// Whether the character at text[pos] is a Latin letter or digit, ASCII or
// full-width.
bool IsWordChar(const char* text, std::size_t pos, std::size_t size, TextEncoding encoding);

} // namespace glossik::detail::latin
