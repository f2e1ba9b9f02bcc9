#pragma once
// Keeping the window on a screen. The stored position is used as it is (see
// Placement) so long as the window would be seen well enough there; a
// position from another set of screens, or one read at another scale (the
// stored pixels then count as larger ones), may leave only a sliver of it,
// and a window without a caption bar cannot be dragged back from there.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace glossik::ui {

// Where a window of `size` placed at `place` opens: at `place` when at least
// half of it lies on `screens`, one or more side by side; otherwise at the
// nearest place where a window of `room` (the size it grows to) lies fully
// on the screen nearest to it (the one showing most of it, or, when none
// shows any, the closest), at that screen's left or top edge where it is
// larger than the screen. No screens: `place`.
QPoint KeptOnScreen(QPoint place, QSize size, QSize room, const QList<QRect>& screens);

} // namespace glossik::ui
