#pragma once
// The text rules that differ by encoding, chosen by the encoding the text is
// in: how long a text counts, where it may be cut, lower-casing, the
// underscore pass, and the regular search's fallback to shorter texts.

#include "glossik/TermSearch.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace glossik::detail {

// The byte a search text holds for a character that has no code page 932
// code (the conversion layer's kNoCode): no field holds a line feed, so it
// matches nothing. It counts 2, as a double-byte character would, in both
// encodings: the UTF-8 form of such a character counts 2 as well, so the
// fallback cuts a text at the same place whatever the glossary is saved as.
constexpr char kNoCodeByte = '\n';

// A text's length as code page 932 counts it, whatever it is stored in.
std::size_t CountedLength(std::string_view text, TextEncoding encoding);
// The longest run of whole characters at the start of text whose counted
// length is not over limit; its length in bytes.
std::size_t WholeCharPrefix(std::string_view text, std::size_t limit, TextEncoding encoding);

void LowerInPlace(char* text, std::size_t size, TextEncoding encoding);
std::string Lowered(std::string_view text, TextEncoding encoding);

// The underscore pass over one second field: every "_" that is a character
// of its own becomes a blank (in code page 932, 0x5F is also the trail byte
// of many double-byte characters).
void UnderscoresToBlanks(char* field, std::size_t length, TextEncoding encoding);

// A regular search that finds nothing tries again with the text cut to whole
// characters of at most 6, then 4 counted bytes. The texts of the three
// passes: a step whose text would not be shorter repeats the one before, as
// does every step past steps (SearchState::FallbackSteps).
using FallbackTexts = std::array<std::string, 3>;
FallbackTexts FallbackTextsOf(const std::string& text, TextEncoding encoding, int steps = 2);

} // namespace glossik::detail
