#pragma once
// The modal file chooser behind the open-file command: two filters, the name
// chosen last preset, a typed name of a file that does not exist accepted,
// several glossaries picked at once.

#include <QObject>
#include <QString>
#include <QStringList>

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
    // Every name chosen, in the order picked; FileName() is the first.
    QStringList FileNames() const { return fileNames_; }
    QString SelectedFilter() const { return filter_; }
    QStringList Filters() const;

    // Tests answer the dialog without showing it: the answer is the chosen
    // full name, or nothing for a cancel; the dialog's state is passed in so
    // a test can see what would have been preset.
    using Answer = std::function<std::optional<QString>(const OpenDialog&)>;
    static void SetTestAnswer(Answer answer);
    // The same with several files chosen at once.
    using Answers = std::function<std::optional<QStringList>(const OpenDialog&)>;
    static void SetTestAnswers(Answers answers);

private:
    QWidget* owner_;
    QString fileName_;
    QStringList fileNames_;
    QString filter_;
};

} // namespace glossik::ui
