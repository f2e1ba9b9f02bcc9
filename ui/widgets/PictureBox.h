#pragma once
// A picture drawn unscaled at its top-left corner, taking the picture's size.
// A disabled picture lets every pointer event through to what lies beneath.
// On a screen of more than 96 dpi it draws its large picture, made at twice
// the size, in the same place.

#include <QPixmap>
#include <QWidget>

namespace glossik::ui {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(const QString& name, const QPixmap& picture, QWidget* parent);

    void SetPicture(const QPixmap& picture, const QPixmap& large = {});
    const QPixmap& Picture() const { return picture_; }
    const QPixmap& LargePicture() const { return large_; }
    // Disabled pictures take no pointer events at all.
    void SetEnabled(bool enabled);

    // Mouse events from elsewhere (a picture lying beneath, holding the
    // mouse for this one) are handed in here as if they had landed on it.
    void Press(Qt::MouseButton button, QPoint pos);
    void Release(Qt::MouseButton button, QPoint pos);
    // Grabs the mouse until the next release and hands that release to
    // target, as if it had landed there.
    void HoldMouseFor(PictureBox* target);
    // A click without the pointer (a screen reader's press): the click, then
    // the release, as a left click inside the picture gives them.
    void Activate();

Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    QPixmap large_;
    bool clickArmed_ = false; // a double-click's second press never counts as a click
    PictureBox* holdingFor_ = nullptr;
};

} // namespace glossik::ui
