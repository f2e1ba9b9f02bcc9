/*
 * Lets the form be moved by a left press on its bare surface. The press first asks the window
 * system to run the move; if that is refused, it records where pointer and form stand, and later
 * moves place the form from those two points until the left button is up. A move with no button
 * held goes to the form's FormMouseMove instead.
 */
#include "widgets/DragSurface.h"

#include <QMouseEvent>
#include <QWindow>

namespace glossik::ui {
namespace {

constexpr QColor kSilver{0xC0, 0xC0, 0xC0};

} // namespace

TFZel::Surface::Surface(TFZel* form) : QWidget(form), form_(form)
{
    setObjectName(QStringLiteral("ClientArea"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves with no button held would not arrive.
    setMouseTracking(true);
}

bool TFZel::Surface::OnSurface(const QMouseEvent* event) const
{
    return childAt(event->position().toPoint()) == nullptr;
}

void TFZel::Surface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !OnSurface(event))
        return;
    if (QWindow* window = form_->windowHandle(); window && window->startSystemMove())
        return;
    // No window manager to move us: follow the pointer ourselves.
    dragging_ = true;
    pressGlobal_ = event->globalPosition().toPoint();
    startPos_ = form_->pos();
}

void TFZel::Surface::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && !(event->buttons() & Qt::LeftButton))
        dragging_ = false; // its release went to another control
    if (dragging_) {
        // Reckoned from the press, not step by step: pressed at (500, 300) with the form at (100,
        // 50), a pointer at (520, 310) puts it at (120, 60).
        form_->move(startPos_ + event->globalPosition().toPoint() - pressGlobal_);
        return;
    }
    if (event->buttons() == Qt::NoButton && OnSurface(event))
        form_->FormMouseMove();
}

void TFZel::Surface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void TFZel::Surface::resizeEvent(QResizeEvent*)
{
    // The status bar keeps to the bottom edge; nothing else moves.
    if (form_->Pl_ex)
        form_->Pl_ex->move(0, height() - form_->Pl_ex->height());
}

} // namespace glossik::ui
