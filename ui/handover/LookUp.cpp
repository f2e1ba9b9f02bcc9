/*
 * Turns the selection or clipboard into a look-up message, and shows such messages in the window.
 * PresentLookUp holds a message back while a dialog or popup is open; Show then fills the form
 * according to the message's kind and brings it forward. An in-text message is unwrapped first and
 * then takes the same path as a plain one.
 */
#include "handover/LookUp.h"

#include "app/ErrorDisplay.h"
#include "window/TFZel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace glossik::ui {
namespace {

void BringToFront(TFZel& form)
{
    // Clears only the minimised flag, so a maximised window comes back maximised.
    form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form.show();
    form.raise();
    form.activateWindow();
}

void Show(TFZel& form, const HandOverMessage& message)
{
    if (message.kind == HandOverMessage::Kind::InText) {
        form.SetInText(true);
        // The inner look-up has its own kind, so a blank text still switches the mode on and then
        // shows its notice.
        Show(form, InTextLookUp(message));
        return;
    }
    if (message.kind == HandOverMessage::Kind::Search) {
        form.Edit1->setText(message.text);
        Guarded(&form, [&form] { form.SpeedButton2Click(); });
    } else if (message.kind == HandOverMessage::Kind::Open) {
        form.UseGlossaries(OpenedFiles(message));
    } else {
        form.R1Click();
        form.Lb_ex->setText(EmptyNotice(message.kind));
    }
    BringToFront(form);
}

} // namespace

HandOverMessage ClipboardMessage(bool selection, bool inText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto taken = [inText](const QString& raw) {
        return inText ? InTextText(raw) : LookUpText(raw);
    };
    QString text;
    if (selection && clipboard->supportsSelection())
        text = taken(clipboard->text(QClipboard::Selection));
    // A selection whose usable text is empty counts as none. For "\nword" the plain look-up sees
    // an empty first line and falls back to the clipboard, while in-text mode keeps "word".
    if (text.isEmpty())
        text = taken(clipboard->text(QClipboard::Clipboard));
    HandOverMessage message{HandOverMessage::Kind::Search, text};
    // The kind follows what was asked for, even when the clipboard was tried as well.
    if (text.isEmpty())
        message = {selection ? HandOverMessage::Kind::NothingSelected
                             : HandOverMessage::Kind::ClipboardEmpty,
                   {}};
    return inText ? InTextMessage(message) : message;
}

QString EmptyNotice(HandOverMessage::Kind kind)
{
    switch (kind) {
    case HandOverMessage::Kind::NothingSelected:
        return QCoreApplication::translate("LookUp", "選択された文字列がありません。");
    case HandOverMessage::Kind::ClipboardEmpty:
        return QCoreApplication::translate("LookUp", "クリップボードに文字列がありません。");
    case HandOverMessage::Kind::NoText:
    case HandOverMessage::Kind::Search:
    case HandOverMessage::Kind::Open:
    case HandOverMessage::Kind::InText:
        break;
    }
    return QCoreApplication::translate("LookUp", "検索文字列が空です。");
}

void PresentLookUp(TFZel& form, const HandOverMessage& message)
{
    // A search under an open dialog or menu would change the window behind
    // the user's back; it runs once they are closed.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QPointer<TFZel> later(&form);
        // The message is captured by value because it must outlive this call. Each retry checks
        // again for dialogs and popups, and the form as context object cancels the timer if the
        // form is destroyed first.
        QTimer::singleShot(200, &form, [later, message] {
            if (later)
                PresentLookUp(*later, message);
        });
        return;
    }
    Show(form, message);
}

} // namespace glossik::ui
