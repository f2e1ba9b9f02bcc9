#pragma once
// What closing the window does when its settings cannot be written.
//
// The first close that fails shows why and keeps the window open, so that
// the user can mend the folder (free space, remount it) and close again. A
// close after that one which fails again does not trap the user: it asks
// once whether to end without saving, and ending is the default answer.

#include <QString>

#include <functional>

class QWidget;

namespace glossik::ui {

class CloseGuard {
public:
    // Runs write; returns whether the window may close.
    bool MayClose(QWidget* parent, const std::function<void()>& write);

    // The question asked after a repeated failure, with the failure's message.
    static QString EndWithoutSavingQuestion(const QString& shownFailure);

    // Tests answer the question instead of showing it; the answer is whether
    // to end.
    static void SetQuestionSink(std::function<bool(const QString&)> sink);

private:
    bool failedBefore_ = false;
};

} // namespace glossik::ui
