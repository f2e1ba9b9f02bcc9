#pragma once
// What a screen reader is told a control is, where Qt knows the control
// only as a widget: a picture that works as a button, a picture that only
// shows, the status strip. A picture button's press action (what a screen
// reader's "activate" does) runs it as a click on it would.

#include <QAccessible>

class QWidget;

namespace glossik::ui {

void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace glossik::ui
