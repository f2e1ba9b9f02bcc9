#pragma once
// The client area inside the frame: the form's own surface. A left press on
// what no control covers drags the window; moving over it restores the
// picture buttons' normal look.

#include "window/TFZel.h"

namespace glossik::ui {

class TFZel::Surface : public QWidget {
public:
    explicit Surface(TFZel* form);

protected:
    // A press that a control ignored and passed up is not the surface's.
    bool OnSurface(const QMouseEvent* event) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {} // the second press moves nothing
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    TFZel* form_;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint startPos_;
};

} // namespace glossik::ui
