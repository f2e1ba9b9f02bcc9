#pragma once
// The text a look-up from outside the window takes.

#include "handover/HandOver.h"

#include <QString>

namespace glossik::ui {

// Longer texts are cut to this many characters: far past any entry, and the
// search retries with 6 bytes of a text that finds nothing anyway.
constexpr qsizetype kMaxLookUpChars = 16384;

// The text as looked up: its first line, blanks trimmed, cut to
// kMaxLookUpChars (never inside a surrogate pair).
QString LookUpText(const QString& raw);

// The message for a text given on the command line.
HandOverMessage TextMessage(const QString& raw);

// A text whose terms are listed (--in-text): every line of it, each line
// end a blank so that offsets stay those of the text, blanks trimmed at
// both ends, cut to kMaxInTextBytes of UTF-8 (never inside a character).
QString InTextText(const QString& raw);
// The look-up for such a text (Search, or NoText when it is blank).
HandOverMessage InTextSearch(const QString& raw);

} // namespace glossik::ui
