#pragma once
// A term's status (glossik/TermStatus.h) as the window shows it: a mark at
// the start of the target's cell, drawn in the window's warning colour so
// that it is seen before the term is used, and the status's name in the
// detail line and the row's tooltip. The marks are the ones Japanese forms
// use for "no" and "with reservations", × and △: every Japanese face the
// package depends on draws them (JIS X 0208 holds both), where ⚠ and ✕
// are missing from IPA and Takao Gothic.

#include "glossik/TermStatus.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace glossik::ui {

// The status whose label a comment starts with; labelLength, if given, is
// set to the label's length in characters (0 for none).
TermStatus StatusOfComment(const QString& comment, qsizetype* labelLength = nullptr);

// × for a forbidden term, △ for a deprecated, obsolete or superseded one;
// empty for None.
QString StatusMark(TermStatus status);

// The status's name in the window's language: 使用禁止, 非推奨, 廃止, 置換済み.
QString StatusName(TermStatus status);

// "× 使用禁止", as the detail line and the tooltip begin; empty for None.
QString StatusCaption(TermStatus status);

// The mark's colour on a row: the warning red of the window's colours on
// its white ground, the highlighted text's on the selected row.
QColor StatusMarkColour(const QPalette& palette, bool selected);

} // namespace glossik::ui
