#pragma once
// The modal file chooser behind the open-file command: two filters, the name
// chosen last preset, a typed name of a file that does not exist accepted.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace glossik::ui {

class OpenDialog : public QObject {
    Q_OBJECT
public:
    OpenDialog(const QString& name, QWidget* owner);

    // Shows the dialog; true when a file was chosen, whose full name is then
    // in FileName().
    bool Execute();
    QString FileName() const { return fileName_; }
    QString SelectedFilter() const { return filter_; }
    QStringList Filters() const;

    // Tests answer the dialog without showing it: the answer is the chosen
    // full name, or nothing for a cancel; the dialog's state is passed in so
    // a test can see what would have been preset.
    using Answer = std::function<std::optional<QString>(const OpenDialog&)>;
    static void SetTestAnswer(Answer answer);

private:
    QWidget* owner_;
    QString fileName_;
    QString filter_;
};

} // namespace glossik::ui
