/*
 * Keeps a chosen accessible role on the widget itself, as a dynamic property, and answers Qt's
 * requests for an accessible interface from it. Setting a role installs the factory once; the
 * factory then reads the property and builds an interface with that role, or returns null so that
 * Qt looks elsewhere. That interface adds a press action where the role is a button and the widget
 * a PictureBox.
 */
#include "widgets/AccessibleRole.h"

#include "widgets/PictureBox.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace glossik::ui {
namespace {

constexpr char kRoleProperty[] = "glossikAccessibleRole";

class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && Pressable())
            static_cast<PictureBox*>(widget())->Activate();
        else
            QAccessibleWidget::doAction(name);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A picture lying beneath its pressed twin's normal one is not seen.
        state.invisible = state.invisible || !widget()->isVisible();
        return state;
    }

private:
    // Asked both when actions are listed and when one is run, and the static_cast in doAction
    // relies on its qobject_cast.
    bool Pressable() const
    {
        return role() == QAccessible::Button && qobject_cast<PictureBox*>(widget());
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? new RoleAccessible(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // Set before the query below, which makes an interface if none exists: the factory then
    // already finds the role.
    widget->setProperty(kRoleProperty, int(role));
    // One made before (a name set at construction makes one) goes, so that
    // the next one asked for has the role.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace glossik::ui
