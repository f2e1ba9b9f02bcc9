#include "OpenDialog.h"

#include <QFileDialog>

namespace glossik::ui {
namespace {

// Each filter's own name ends in a pattern of its own, which Qt would take
// as the one to match; so each carries its real pattern after that, and the
// dialog shows only the names. "*.*" would pass over names without a dot.
const QString kTextFiles = QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt) (*.txt)");
const QString kAllFiles = QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*)");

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

} // namespace

OpenDialog::OpenDialog(const QString& name, QWidget* owner) : QObject(owner), owner_(owner)
{
    setObjectName(name);
    filter_ = kTextFiles;
}

QStringList OpenDialog::Filters() const
{
    return {kTextFiles, kAllFiles};
}

void OpenDialog::SetTestAnswer(Answer answer)
{
    TestAnswer() = std::move(answer);
}

bool OpenDialog::Execute()
{
    std::optional<QString> chosen;
    QString usedFilter = filter_;
    if (TestAnswer()) {
        chosen = TestAnswer()(*this);
    } else {
        QFileDialog dialog(owner_);
        // Qt's own dialog, so the filters read as named on every desktop.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::AnyFile); // a name of a file that does not exist is fine
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(Filters());
        dialog.selectNameFilter(filter_);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!fileName_.isEmpty())
            dialog.selectFile(fileName_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            usedFilter = FullFilter(dialog.selectedNameFilter(), Filters());
        }
    }
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = *chosen;
    filter_ = usedFilter;
    return true;
}

} // namespace glossik::ui
