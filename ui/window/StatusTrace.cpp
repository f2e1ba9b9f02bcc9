/*
 * Puts an event filter on the status label that appends a time-stamped line to a file as each
 * paint reaches it, before the label draws.
 */
#include "window/StatusTrace.h"

#include <QEvent>
#include <QFile>
#include <QLabel>

#include <ctime>

namespace glossik::ui {
namespace {

class PaintLog : public QObject {
public:
    PaintLog(QLabel* status, const QString& path) : QObject(status), file_(path)
    {
        // Unbuffered, so each line goes to the file at its write, not when the log closes.
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        status->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && file_.isOpen()) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // 12 s and 5 ns give 12000000005.
            const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
            const auto* label = static_cast<QLabel*>(watched);
            file_.write(QByteArray::number(ns) + ' ' + label->text().toUtf8() + '\n');
        }
        // True would swallow the paint and leave the text undrawn.
        return false;
    }

private:
    QFile file_;
};

} // namespace

void TraceStatusPaints(QWidget* status)
{
    const QString path = qEnvironmentVariable("GLOSSIK_STATUS_TRACE");
    auto* label = qobject_cast<QLabel*>(status);
    // The label, as parent, deletes the log.
    if (!path.isEmpty() && label)
        new PaintLog(label, path);
}

} // namespace glossik::ui
