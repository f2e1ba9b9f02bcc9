#pragma once
// A field's text as the grid and its tooltips draw it: a control character
// or an invisible format character (the bidirectional embeddings, overrides
// and isolates, zero-width characters, line and paragraph separators, the
// byte-order mark) would reorder, hide or cut what follows it, so each is
// drawn as a visible mark of its own. One mark per character, so the
// matched ranges of the text still fall where they did.

#include <QString>

namespace glossik::ui {

// Whether c is drawn as a mark: C0 and C1 controls, DEL and the invisible
// format characters.
bool IsInvisible(char32_t c);

// text with each such character replaced by its mark: a C0 control by its
// control picture (U+2400-U+241F), DEL by U+2421, any other by U+25AF.
QString Visible(const QString& text);

} // namespace glossik::ui
