/*
 * Paints a small flat button whose edge shows only while the mouse is over it or it is down. The
 * enter and leave handlers keep hovered_ and ask for a repaint; paintEvent reads it with isDown(),
 * then draws the glyph or, without one, the caption. Clicks are left to QAbstractButton.
 */
#include "SpeedButton.h"

#include <QPainter>

namespace glossik::ui {
namespace {

// The content sits in the area inside the 1-pixel edge, offset by (area
// minus content plus 1) halved, the way the glyph and caption layout has
// always placed them.
int Offset(int area, int content)
{
    // An odd spare pixel goes before the content: 15 in 18 gives (18 - 15 + 1) / 2 = 2, leaving 1
    // after.
    return (area - content + 1) / 2;
}

} // namespace

SpeedButton::SpeedButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void SpeedButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown();
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    if (down || hovered_) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        p.setPen(down ? dark : light);
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        // Swapping the two colours makes the raised edge look sunken.
        p.setPen(down ? light : dark);
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
    }
    const int shift = down ? 1 : 0;
    const QRect area(1, 1, width() - 2, height() - 2);
    p.setClipRect(area);
    if (!glyph_.isNull()) {
        // Centred across, laid on the area's bottom edge.
        const int x = area.left() + Offset(area.width(), glyph_.width());
        // Measured from below, so here the odd pixel stays under the glyph: 15 high in an area of
        // 18 gives y = 18 + 1 - 15 - 2 = 2.
        const int y = area.bottom() + 1 - glyph_.height() - Offset(area.height(), glyph_.height());
        p.drawPixmap(x + shift, y + shift, glyph_);
        return;
    }
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // pixelSize() is -1 for a font set in points; the line height then stands in.
    const int textHeight = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
    const int x = area.left() + Offset(area.width(), textWidth);
    const int y = area.top() + Offset(area.height(), textHeight);
    p.drawText(QRect(x + shift, y + shift, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop,
               text());
}

} // namespace glossik::ui
