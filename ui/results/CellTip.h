#pragma once
// The tooltip of a grid cell whose text is cut: the whole entry, both
// fields, as rich text that never runs off the screen. Each field is broken
// into lines no wider than the screen, anywhere if it has no blanks, and
// only as many lines as the screen holds are kept, the last ending in "…".

#include <QFont>
#include <QSize>
#include <QString>

namespace glossik::ui {

// room: the screen's size less the tip's own frame.
QString CellTipText(const QString& first, const QString& second, const QFont& font, QSize room);

} // namespace glossik::ui
