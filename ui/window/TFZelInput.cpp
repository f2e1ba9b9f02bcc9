// The window's input: the picture buttons' presses and releases, the keys the
// form sees first, and the application-wide event filter that routes each
// kind of event to its handler.
#include "window/TFZel.h"

#include "app/ErrorDisplay.h"
#include "results/StringGrid.h"
#include "widgets/PictureBox.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace glossik::ui {

void TFZel::ShowPressed(PictureBox* normal, PictureBox* pressed, Qt::MouseButton button)
{
    normal->hide();
    pressed->show();
    // A left press holds the mouse for the now hidden normal picture until
    // the release, wherever that happens.
    if (button == Qt::LeftButton)
        pressed->HoldMouseFor(normal);
}

void TFZel::Img_mn1MouseDown(Qt::MouseButton button)
{
    ShowPressed(Img_mn1, Img_mn2, button);
}

void TFZel::Img_ex1MouseDown(Qt::MouseButton button)
{
    ShowPressed(Img_ex1, Img_ex2, button);
}

void TFZel::Image3MouseDown(Qt::MouseButton button)
{
    ShowPressed(Image3, Image4, button);
}

void TFZel::Img_mn1MouseUp()
{
    Img_mn1->show();
    Img_mn2->hide();
}

void TFZel::Img_ex1MouseUp()
{
    Img_ex1->show();
    Img_ex2->hide();
}

void TFZel::FormMouseMove()
{
    // Showing or hiding a picture that already is so repaints nothing.
    Img_ex1->show();
    Img_ex2->hide();
    Img_mn1->show();
    Img_mn2->hide();
    Image3->show();
    Image4->hide();
}

void TFZel::FormKeyDown(int key)
{
    if (key == kKeyEnter) {
        if (!Edit1->text().isEmpty())
            SpeedButton2Click();
    } else if (key == kKeyEscape) {
        R1Click();
    }
}

void TFZel::PopupAt(QPoint globalPos)
{
    popupPending_ = false;
    PopupMenu1->exec(globalPos);
}

// A right or middle release over a normal picture runs its release handler
// even when the press was elsewhere; the control that had the press gets the
// release all the same.
void TFZel::ReleaseOverPicture(const QMouseEvent* release)
{
    if (release->button() != Qt::RightButton && release->button() != Qt::MiddleButton)
        return;
    const QPoint at = release->position().toPoint();
    QWidget* under = childAt(at);
    for (PictureBox* picture : {Img_mn1, Img_ex1, Image3}) {
        if (under == picture && pressedOn_ != picture && picture->isVisible())
            picture->Release(release->button(), picture->mapFrom(this, at));
    }
}

// While a conversion is under way its keys are the input method's; and the
// Enter that ended it may still arrive after its commit. A person's next
// Enter comes later than that.
bool TFZel::IsWindowKey(QKeyCombination key)
{
    return key == kCopyTargetKey || key == kCopySourceKey || key == kModeKey || key == kMenuKey ||
           key == kAddTermKey || key == kGlossariesKey || key == kInTextKey;
}

bool TFZel::KeyBelongsToInputMethod(int code)
{
    if (!Edit1->hasFocus()) // the grid takes no input method
        return false;
    if (composing_)
        return true;
    constexpr qint64 kSameKeystrokeMs = 200;
    if (code == kKeyEnter && conversionEnded_.isValid()) {
        const bool sameKeystroke = conversionEnded_.elapsed() < kSameKeystrokeMs;
        conversionEnded_.invalidate();
        return sameKeystroke;
    }
    return false;
}

// Every event in the application passes here first; each kind the window
// watches goes to its handler, and only a context menu is taken from its
// control.
bool TFZel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        if (watched == Edit1)
            OnInputMethod(static_cast<QInputMethodEvent*>(event));
        return false;
    case QEvent::FocusOut:
        if (watched == Edit1)
            OnEditFocusOut();
        return false;
    case QEvent::KeyPress:
        // The focused control goes on to handle the key as usual, unless it
        // is one of the window's own.
        return (watched == Edit1 || watched == Sgrid) &&
               OnKeyPress(watched, static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // The window's own keys are not the box's or the grid's shortcuts.
        if ((watched == Edit1 || watched == Sgrid) &&
            IsWindowKey(static_cast<QKeyEvent*>(event)->keyCombination())) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched == windowHandle())
            OnWindowPress(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseButtonRelease:
        if (watched == windowHandle())
            OnWindowRelease(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::ContextMenu:
        return OnContextMenu(watched, static_cast<QContextMenuEvent*>(event));
    default:
        return false;
    }
}

void TFZel::OnInputMethod(const QInputMethodEvent* event)
{
    const bool composing = !event->preeditString().isEmpty();
    if (composing_ && !composing)
        conversionEnded_.start();
    composing_ = composing;
}

void TFZel::OnEditFocusOut()
{
    // Leaving the box ends any conversion, even one whose input method
    // never said so.
    composing_ = false;
    conversionEnded_.invalidate();
}

bool TFZel::OnKeyPress(QObject* watched, const QKeyEvent* event)
{
    if (IsWindowKey(event->keyCombination()) && !KeyBelongsToInputMethod(0)) {
        auto* focused = static_cast<QWidget*>(watched);
        const QKeyCombination key = event->keyCombination();
        Guarded(this, [this, focused, key] { OnWindowKey(focused, key); });
        return true;
    }
    // Up and Down in the box go back and forth through the searches run, as
    // a shell's line does; in a conversion they are the input method's.
    const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (watched == Edit1 && upOrDown && event->modifiers() == Qt::NoModifier &&
        !KeyBelongsToInputMethod(0)) {
        RecallSearch(event->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    const int key = event->key();
    const int code = key == Qt::Key_Return || key == Qt::Key_Enter ? kKeyEnter
                     : key == Qt::Key_Escape                       ? kKeyEscape
                                                                   : 0;
    if (code != 0 && !KeyBelongsToInputMethod(code))
        Guarded(this, [this, code] { FormKeyDown(code); });
    return false;
}

bool TFZel::OnWindowKey(QWidget* focused, QKeyCombination key)
{
    if (key == kCopyTargetKey)
        CopyTarget();
    else if (key == kCopySourceKey)
        CopySource();
    else if (key == kModeKey)
        Sb2Click();
    else if (key == kAddTermKey)
        AddTerm1Click();
    else if (key == kGlossariesKey)
        Glossaries1Click();
    else if (key == kInTextKey)
        InText1Click();
    else if (key == kMenuKey)
        PopupAt(focused->mapToGlobal(QPoint(0, focused->height() / 2)));
    else
        return false;
    return true;
}

void TFZel::OnWindowPress(const QMouseEvent* press)
{
    pressedOn_ = childAt(press->position().toPoint());
}

void TFZel::OnWindowRelease(const QMouseEvent* release)
{
    ReleaseOverPicture(release);
    if (release->button() != Qt::RightButton || popupPending_)
        return;
    // Every release in the window passes here first; the menu opens once
    // the control under the pointer has handled it.
    popupPending_ = true;
    const QPoint at = release->globalPosition().toPoint();
    QMetaObject::invokeMethod(
        this, [this, at] { PopupAt(at); }, Qt::QueuedConnection);
}

bool TFZel::OnContextMenu(QObject* watched, const QContextMenuEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // The mouse opens the menu at the right release (above), not at the press.
    if (event->reason() == QContextMenuEvent::Keyboard)
        PopupAt(widget->mapToGlobal(QPoint(0, widget->height() / 2)));
    return true;
}

} // namespace glossik::ui
