// The search history in the window: a search kept, Up and Down recalling
// the earlier ones over what was typed, the menu's clearing, and a file
// that cannot be written told once.
#include "window/TFZel.h"

#include "FileFault.h"
#include "app/ErrorDisplay.h"

#include <QLineEdit>

namespace glossik::ui {

void TFZel::RememberSearch(const QString& text)
{
    historyAt_ = -1;
    ReportHistoryFault(history_.Add(text));
}

void TFZel::ReportHistoryFault(const std::optional<FileFault>& fault)
{
    // Once, until a write works again: the texts wait in the window and go
    // into the file with the next write that works.
    if (!fault) {
        historyFaultShown_ = false;
        return;
    }
    if (historyFaultShown_)
        return;
    historyFaultShown_ = true;
    ShowMessage(this, tr("検索履歴を保存できませんでした。\n") + FaultText(*fault));
}

void TFZel::RecallSearch(int step)
{
    const QStringList& past = history_.Entries();
    const QString shown = Edit1->text();
    int next = historyAt_ + step;
    // An entry the box shows already would seem to do nothing.
    while (next >= 0 && next < past.size() && past.at(next) == shown)
        next += step;
    if (next < -1 || next >= past.size() || (next == -1 && historyAt_ == -1))
        return;
    if (historyAt_ == -1)
        typedBeforeRecall_ = shown;
    historyAt_ = next;
    Edit1->setText(next == -1 ? typedBeforeRecall_ : past.at(next));
}

void TFZel::History1Click()
{
    historyAt_ = -1;
    ReportHistoryFault(history_.Clear());
}

} // namespace glossik::ui
