#pragma once
// The window's own colours under an application style sheet (-stylesheet).
//
// A palette set on a widget is what keeps the grid black on white and the
// status text white on its picture under any colour scheme; but once the
// application has a style sheet, its rules win over a widget's palette. Only
// a sheet of the widget's own outranks them, so these widgets get one, with
// the same colours their palettes hold, and only then: without an
// application sheet the palette alone draws them, as it always has.

class QLabel;
class QTableView;

namespace glossik::ui {

// The grid's lines as the palette draws them, which a sheet must name.
inline constexpr unsigned kGridLineRgb = 0xA0A0A0;

// Gives the grid a sheet of its palette's colours when the application has a
// style sheet.
void KeepGridColours(QTableView* grid);
// Keeps the status text's colour and its background see-through.
void KeepStatusColours(QLabel* status);

} // namespace glossik::ui
