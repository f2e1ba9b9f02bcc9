#pragma once
// Unicode <-> code page 932, the one conversion both the window and the
// command-line companion use, so that the two can never show a byte or
// read a typed text differently. No Qt, no ICU: the tables are generated
// from Python's cp932 codec (tools/make-cp932-tables.py) and compiled in,
// and NFC comes from utf8proc, linked statically.
//
// Decoding follows the Windows mapping (0x8160 is U+FF5E; control codes,
// 0x1A, 0x1C and 0x7F included, stand for themselves). A lead byte and the
// byte after it are one character, as the core's search sees them: a pair
// the code page does not assign decodes to a single U+FFFD. A lead byte at
// the end, or before a byte that cannot follow a lead byte (below 0x40,
// 0x7F or above 0xFC), is a U+FFFD of its own and that byte is read afresh.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glossik::encoding {

constexpr char32_t kReplacement = 0xFFFD;

// The character that starts at text[pos] (pos < text.size()); width is set
// to the number of bytes it takes.
char32_t DecodeAt(std::string_view cp932, std::size_t pos, std::size_t& width);

void AppendUtf8(std::string_view cp932, std::string& out);
std::string ToUtf8(std::string_view cp932);
std::u16string ToUtf16(std::string_view cp932);

// The code of a character as Windows writes it (a value below 0x100 is a
// single byte), the customary counterparts of characters the code page does
// not hold included (WAVE DASH -> 0x8160 and the like); -1 when there is none.
int EncodeChar(char32_t c);

// The byte a search text holds for a character that has no code: no field
// ever contains a line feed, so the character matches nothing, and the
// characters around it keep their codes.
constexpr char kNoCode = '\n';

// A typed or pasted text as a search text: normalised to NFC, then each
// character as its code. Nothing when the text is not valid UTF-8.
std::optional<std::string> SearchTextFromUtf8(std::string_view utf8);
// The same from code points; one that is not a Unicode scalar value has no
// code.
std::string SearchTextFromUtf32(std::u32string_view text);

// The same for a term file read as UTF-8: NFC, then each character the
// code page holds as the character its code stands for (WAVE DASH as the
// FULLWIDTH TILDE that 0x8160 shows), so that a UTF-8 copy of a glossary
// finds what the code page copy finds; any other character as it is.
std::optional<std::string> Utf8SearchTextFromUtf8(std::string_view utf8);
std::string Utf8SearchTextFromUtf32(std::u32string_view text);

// Field bytes of a UTF-8 term file for showing: each byte that starts no
// valid character as U+FFFD.
void AppendValidUtf8(std::string_view utf8, std::string& out);

// Whether the text is UTF-8 as a search text must be (what makes
// SearchTextFromUtf8 fail), checked in place: a text of any length costs
// no copy.
bool IsUtf8Text(std::string_view utf8);

} // namespace glossik::encoding
