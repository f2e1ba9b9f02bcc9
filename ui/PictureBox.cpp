/*
 * Shows a pixmap at its own size and turns mouse input into MouseDown, MouseUp and Click signals.
 * Press arms a click and Release fires it, sharing clickArmed_. One picture can grab the mouse on
 * another's behalf and pass the release on to it.
 */
#include "PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace glossik::ui {

PictureBox::PictureBox(const QString& name, const QPixmap& picture, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    // Qt then skips filling the background, so the picture must cover the widget; the fixed size
    // sees to that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetPicture(picture);
}

void PictureBox::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    setFixedSize(picture_.size());
    update();
}

void PictureBox::SetEnabled(bool enabled)
{
    // The picture looks the same; mouse events go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

void PictureBox::Press(Qt::MouseButton button, QPoint pos)
{
    clickArmed_ = button == Qt::LeftButton;
    Q_EMIT MouseDown(button, pos);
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
    // The second release of a double-click gives MouseUp but no second Click.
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
        // The hold ends before the target's signals run, so a handler may start a new one.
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
