#include "widgets/SpeedButton.h"

#include <QPainter>

namespace glossik::ui {
namespace {

// The content sits in the area inside the 1-pixel edge, offset by (area
// minus content plus 1) halved, the way the glyph and caption layout has
// always placed them.
int Offset(int area, int content)
{
    return (area - content + 1) / 2;
}

} // namespace

SpeedButton::SpeedButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(name);
    setAccessibleName(name);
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
    if (down || hovered_) {
        // Filled rectangles rather than lines: they cover the button's outer
        // ring of pixels exactly, all 20 x 20, at every scale.
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = down ? dark : light;
        const QColor bottomRight = down ? light : dark;
        p.fillRect(0, 0, width(), 1, topLeft);
        p.fillRect(0, 0, 1, height(), topLeft);
        p.fillRect(0, height() - 1, width(), 1, bottomRight);
        p.fillRect(width() - 1, 0, 1, height(), bottomRight);
    }
    const int shift = down ? 1 : 0;
    const QRect area(1, 1, width() - 2, height() - 2);
    if (!glyph_.isNull()) {
        // Centred across, laid on the area's bottom edge; it may cover the
        // edge but is cut at the button's own bounds.
        const bool useLarge = !large_.isNull() && devicePixelRatioF() > 1.0;
        const QPixmap& glyph = useLarge ? large_ : glyph_;
        const QSize size = glyph_.size();
        const int x = area.left() + Offset(area.width(), size.width());
        const int y = area.bottom() + 1 - size.height() - Offset(area.height(), size.height());
        p.setClipRect(rect());
        if (useLarge && !qFuzzyCompare(devicePixelRatioF(), large_.devicePixelRatio()))
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(QPoint(x + shift, y + shift), size), glyph);
        return;
    }
    p.setClipRect(area);
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int textHeight = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
    const int x = area.left() + Offset(area.width(), textWidth);
    const int y = area.top() + Offset(area.height(), textHeight);
    p.drawText(QRect(x + shift, y + shift, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop,
               text());
}

} // namespace glossik::ui
