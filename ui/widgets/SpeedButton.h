#pragma once
// A flat, transparent 20 x 20 button that shows a glyph or a one-line caption
// straight on what lies beneath, with a raised edge while hovered and a
// sunken edge and a 1-pixel shifted content while held down over it.

#include <QAbstractButton>
#include <QPixmap>

namespace glossik::ui {

class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    SpeedButton(const QString& name, QWidget* parent);

    // The glyph at 96 dpi and, optionally, drawn at twice the size for
    // screens of a higher pixel density.
    void SetGlyph(const QPixmap& glyph, const QPixmap& large = {})
    {
        glyph_ = glyph;
        large_ = large;
        update();
    }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Caption() const { return text(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    QString Hint() const { return toolTip(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap glyph_;
    QPixmap large_;
    bool hovered_ = false;
};

} // namespace glossik::ui
