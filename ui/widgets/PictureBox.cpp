/*
 * Draws a pixmap and turns mouse events into MouseDown, Click and MouseUp signals. Press arms a
 * click for the left button; Release emits it if the pointer is still inside, then disarms it and
 * emits MouseUp. The box's own event handlers go through these two as outside callers do, so a
 * release handed over by a box holding the mouse follows the same rules.
 */
#include "widgets/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace glossik::ui {

PictureBox::PictureBox(const QString& name, const QPixmap& picture, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetPicture(picture);
}

void PictureBox::SetPicture(const QPixmap& picture, const QPixmap& large)
{
    picture_ = picture;
    large_ = large;
    setFixedSize(picture_.size());
    update();
}

void PictureBox::SetEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (large_.isNull() || ratio <= 1.0) {
        painter.drawPixmap(0, 0, picture_);
        return;
    }
    // At 2 (or 4) the large picture's pixels meet the screen's exactly; at
    // in-between ratios it is filtered down rather than blown up blockily.
    const qreal perPixel = ratio / large_.devicePixelRatio();
    // With a large picture of ratio 2, a screen at 4 gives 2, a whole number, and stays
    // unsmoothed; at 1.5 it gives 0.75 and is smoothed.
    if (!qFuzzyCompare(perPixel, std::round(perPixel)))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), large_);
}

void PictureBox::Press(Qt::MouseButton button, QPoint pos)
{
    clickArmed_ = button == Qt::LeftButton;
    Q_EMIT MouseDown(button, pos);
}

void PictureBox::Activate()
{
    // Otherwise a mouse press still held would give a second Click at its release.
    clickArmed_ = false;
    Q_EMIT Click();
    Q_EMIT MouseUp(Qt::LeftButton, rect().center());
}

void PictureBox::Release(Qt::MouseButton button, QPoint pos)
{
    if (button == Qt::LeftButton && clickArmed_ && rect().contains(pos))
        Q_EMIT Click();
    clickArmed_ = false;
    Q_EMIT MouseUp(button, pos);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (holdingFor_)
        return;
    Press(event->button(), event->position().toPoint());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    Press(event->button(), event->position().toPoint());
    // Press has just armed the click, so this must come after it.
    clickArmed_ = false;
}

void PictureBox::HoldMouseFor(PictureBox* target)
{
    holdingFor_ = target;
    grabMouse();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (PictureBox* target = holdingFor_) {
        // Cleared, and the grab released, before the hand-over, so that a slot run by target's
        // signals can start a new hold on this box.
        holdingFor_ = nullptr;
        releaseMouse();
        target->Release(event->button(), target->mapFromGlobal(event->globalPosition().toPoint()));
        return;
    }
    // A hidden picture lets a release that was meant for it go by.
    if (isVisible())
        Release(event->button(), event->position().toPoint());
}

} // namespace glossik::ui
