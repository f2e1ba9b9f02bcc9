#include "OpenDialog.h"

#include <QFileDialog>

namespace glossik::ui {
namespace {

const QString kTextFiles = QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt) (*.txt)");
const QString kAllFiles = QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*)");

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
        dialog.setFileMode(QFileDialog::AnyFile); // a name of a file that does not exist is fine
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(Filters());
        dialog.selectNameFilter(filter_);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!fileName_.isEmpty())
            dialog.selectFile(fileName_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            usedFilter = dialog.selectedNameFilter();
        }
    }
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = *chosen;
    filter_ = usedFilter;
    return true;
}

} // namespace glossik::ui
