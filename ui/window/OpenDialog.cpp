#include "window/OpenDialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

namespace glossik::ui {
namespace {

// Each filter's own name ends in a pattern of its own, which Qt would take
// as the one to match; so each carries its real pattern after that, and the
// dialog shows only the names. "*.*" would pass over names without a dot.
// A translation keeps that form.
const char* const kTextFiles = QT_TRANSLATE_NOOP("OpenDialog", "ﾃｷｽﾄﾌｧｲﾙ(*.txt) (*.txt)");
const char* const kAllFiles = QT_TRANSLATE_NOOP("OpenDialog", "すべてのﾌｧｲﾙ(*.*) (*)");
const char* const kGlossaries =
    QT_TRANSLATE_NOOP("OpenDialog", "用語集(*.txt;*.tsv;*.tab;*.utf8;*.utx;*.csv;*.tbx;*.xlsx) "
                                    "(*.txt *.tsv *.tab *.utf8 *.utx *.csv *.tbx *.xlsx)");

QString Shown(const char* filter)
{
    return QCoreApplication::translate("OpenDialog", filter);
}

// Qt's dialog writes its history into QtProject.conf in the user's config
// folder as it goes; a window that keeps its own settings leaves no file of
// Qt's behind. One that was there already is left as Qt keeps it.
class NoQtSettingsLeft {
public:
    NoQtSettingsLeft()
        : path_(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()),
          was_(QFileInfo::exists(path_))
    {
    }
    ~NoQtSettingsLeft()
    {
        if (!was_)
            QFile::remove(path_);
    }
    NoQtSettingsLeft(const NoQtSettingsLeft&) = delete;
    NoQtSettingsLeft& operator=(const NoQtSettingsLeft&) = delete;

private:
    QString path_;
    bool was_;
};

// The dialog may report a filter by its full text or by the name it shows.
QString FullFilter(const QString& reported, const QStringList& filters)
{
    for (const QString& filter : filters)
        if (reported == filter || reported == filter.left(filter.lastIndexOf(QLatin1Char(' '))))
            return filter;
    return filters.constFirst();
}

OpenDialog::Answer& TestAnswer()
{
    static OpenDialog::Answer answer;
    return answer;
}

OpenDialog::Answers& TestAnswers()
{
    static OpenDialog::Answers answers;
    return answers;
}

} // namespace

OpenDialog::OpenDialog(const QString& name, QWidget* owner) : QObject(owner), owner_(owner)
{
    setObjectName(name);
    filter_ = Shown(kTextFiles);
}

QStringList OpenDialog::Filters() const
{
    // The two the window always had, then every form it reads.
    return {Shown(kTextFiles), Shown(kAllFiles), Shown(kGlossaries)};
}

void OpenDialog::SetTestAnswer(Answer answer)
{
    TestAnswer() = std::move(answer);
}

void OpenDialog::SetTestAnswers(Answers answers)
{
    TestAnswers() = std::move(answers);
}

bool OpenDialog::Execute()
{
    QStringList chosen;
    QString usedFilter = filter_;
    if (TestAnswers()) {
        chosen = TestAnswers()(*this).value_or(QStringList());
    } else if (TestAnswer()) {
        if (const std::optional<QString> one = TestAnswer()(*this))
            chosen << *one;
    } else {
        const NoQtSettingsLeft noQtSettings; // declared first: outlives the dialog
        QFileDialog dialog(owner_);
        // Qt's own dialog, so the filters read as named on every desktop.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::AnyFile); // a name of a file that does not exist is fine
        // and several glossaries may be picked at once.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(Filters());
        dialog.selectNameFilter(filter_);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!fileName_.isEmpty())
            dialog.selectFile(fileName_);
        // In this mode the dialog takes only the first of several names in
        // its name box ("a" "b", as it writes picked files), and puts that
        // one back in the box as it accepts; the names are read from the
        // text the box held before.
        QStringList typed;
        if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            QObject::connect(box, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
                const QStringList parts = text.split(QLatin1Char('"'));
                QStringList names;
                for (qsizetype i = 1; i < parts.size(); i += 2)
                    if (!parts.at(i).trimmed().isEmpty())
                        names << parts.at(i);
                // The accepted first name written back keeps the list.
                if (!(names.isEmpty() && !typed.isEmpty() && text == typed.constFirst()))
                    typed = names;
            });
        }
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.selectedFiles();
            if (typed.size() > 1) {
                chosen.clear();
                for (const QString& name : typed)
                    chosen << dialog.directory().absoluteFilePath(name);
            }
        }
        if (!chosen.isEmpty())
            usedFilter = FullFilter(dialog.selectedNameFilter(), Filters());
    }
    chosen.removeAll(QString());
    if (chosen.isEmpty())
        return false;
    fileNames_ = chosen;
    fileName_ = chosen.constFirst();
    filter_ = usedFilter;
    return true;
}

} // namespace glossik::ui
