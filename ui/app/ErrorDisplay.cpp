/*
 * Shows error messages in a modal box, or passes them to a replacement function when one is set.
 */
#include "app/ErrorDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace glossik::ui {
namespace {

std::function<void(const QString&)>& Sink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

QString ShownMessage(const QString& message)
{
    // "Failed" becomes "Failed."; "Failed." and "Failed)" stay as they are, since ")" sorts before
    // ".".
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowException(QWidget* parent, const QString& message)
{
    ShowMessage(parent, ShownMessage(message));
}

QString OutOfMemoryMessage()
{
    // Guarded hands this straight to ShowMessage, so no "." follows its own Japanese full stop.
    return QCoreApplication::translate("ErrorDisplay", "メモリが足りません。");
}

void ShowMessage(QWidget* parent, const QString& shown)
{
    if (Sink()) {
        Sink()(shown);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), shown,
                    QMessageBox::Ok, parent);
    box.exec();
}

void SetErrorSink(std::function<void(const QString&)> sink)
{
    Sink() = std::move(sink);
}

} // namespace glossik::ui
