#pragma once
// How an error that escapes a handler reaches the user: a message box titled
// with the application's title, as the desktop shows any error, after which
// the program goes on.

#include "RegIniFile.h"

#include <QString>

#include <exception>
#include <functional>
#include <new>

class QWidget;

namespace glossik::ui {

// The message as shown: a full stop is added when the last character sorts
// after ".".
QString ShownMessage(const QString& message);

void ShowException(QWidget* parent, const QString& message);

// What the user reads when memory ran out, in place of the library's own
// text, which means nothing to them.
QString OutOfMemoryMessage();
// Shows a message exactly as given.
void ShowMessage(QWidget* parent, const QString& shown);

// Tests answer the message box instead of showing it.
void SetErrorSink(std::function<void(const QString&)> sink);

// Runs a handler, showing any error it raises; returns whether it ran through.
template <class Handler> bool Guarded(QWidget* parent, Handler&& handler)
{
    try {
        handler();
        return true;
    } catch (const ERegistryException& e) {
        ShowException(parent, e.message());
    } catch (const std::bad_alloc&) {
        ShowMessage(parent, OutOfMemoryMessage());
    } catch (const std::exception& e) {
        ShowException(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace glossik::ui
