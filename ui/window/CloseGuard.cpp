/*
 * Decides whether a window may close by running the caller's write and turning a failure into a
 * message. The first failure shows the message and refuses; a later one puts it into a question
 * whose answer decides. The memory of a failure lives in the object, so one CloseGuard has to
 * serve all of a window's close attempts.
 */
#include "window/CloseGuard.h"

#include "RegIniFile.h"
#include "app/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <new>

namespace glossik::ui {
namespace {

std::function<bool(const QString&)>& QuestionSink()
{
    static std::function<bool(const QString&)> sink;
    return sink;
}

bool AskToEnd(QWidget* parent, const QString& question)
{
    if (QuestionSink())
        return QuestionSink()(question);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Closing the question's own window is no answer to end.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

QString CloseGuard::EndWithoutSavingQuestion(const QString& shownFailure)
{
    return shownFailure +
           QCoreApplication::translate("CloseGuard", "\n\n設定を保存せずに終了しますか？");
}

void CloseGuard::SetQuestionSink(std::function<bool(const QString&)> sink)
{
    QuestionSink() = std::move(sink);
}

bool CloseGuard::MayClose(QWidget* parent, const std::function<void()>& write)
{
    QString shown;
    try {
        write();
        return true;
    } catch (const ERegistryException& e) {
        shown = ShownMessage(e.message());
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, or this message would not be reached.
        shown = OutOfMemoryMessage();
    } catch (const std::exception& e) {
        shown = ShownMessage(QString::fromLocal8Bit(e.what()));
    }
    // A success does not reset this: after fail, success, fail, the second failure already asks.
    if (!failedBefore_) {
        failedBefore_ = true;
        ShowMessage(parent, shown);
        return false;
    }
    return AskToEnd(parent, EndWithoutSavingQuestion(shown));
}

} // namespace glossik::ui
