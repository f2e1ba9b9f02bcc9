// The window's search of a large glossary as a user meets it, in one run:
// from the search's start to the first rows drawn and to its end, the
// longest time the GUI thread did not answer (a probe timer that should
// tick every millisecond), peak and current resident memory, and the
// memory after Esc. One line of key=value pairs, for bench/search-thread.sh.
//
// On a busy machine the GUI thread also waits for a processor: the time it
// sat runnable but unscheduled during a gap (the kernel's schedstat) is
// taken off for longest_busy_stall_ms, what the window itself held up.
//
// The search thread's own processor time is given too: on a busy machine
// the whole search's time also holds the waits of both threads.
//
//   window_probe FILE TEXT        (QT_QPA_PLATFORM=offscreen or on Xvfb)

#include "results/SearchRun.h"
#include "results/StringGrid.h"
#include "window/TFZel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A value of /proc/self/status in KiB (VmRSS, VmHWM).
long StatusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Nanoseconds this thread has waited on a run queue (the second field of
// /proc/thread-self/schedstat); 0 where the kernel keeps no such count.
long long RunQueueWaitNs()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    long long onCpu = 0, waited = 0;
    stat >> onCpu >> waited;
    return waited;
}

// The most time on a processor any thread but this one has had, in
// nanoseconds (the first field of each /proc/self/task/N/schedstat): the
// search thread's, which is idle but for the search.
long long BusiestOtherThreadNs()
{
    const std::string self = std::to_string(::gettid());
    long long most = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream stat(task.path() / "schedstat");
        long long onCpu = 0;
        if (stat >> onCpu)
            most = std::max(most, onCpu);
    }
    return most;
}

// Notes the first paint of the grid that has rows to show, their texts
// read (a placed row is drawn blank until the grid's reader has read it).
class FirstRows : public QObject {
public:
    FirstRows(glossik::ui::StringGrid* grid, QElapsedTimer& clock) : grid_(grid), clock_(clock) {}
    qint64 at = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at < 0 && grid_->HitRows() > 0 && grid_->RowReady(0))
            at = clock_.nsecsElapsed();
        return false;
    }

private:
    glossik::ui::StringGrid* grid_;
    QElapsedTimer& clock_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe FILE TEXT\n");
        return 2;
    }
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    glossik::ui::UZel unit;
    glossik::ui::TFZel form(unit);
    unit.TermFileName = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    form.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const long before = StatusKiB("VmRSS");

    QElapsedTimer clock;
    FirstRows first(form.Sgrid, clock);
    form.Sgrid->viewport()->installEventFilter(&first);
    // The probe: the longest gap between two ticks is the longest stall.
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 longestEnd = 0; // when the longest stall ended
    long long lastWait = RunQueueWaitNs();
    qint64 longestBusy = 0; // the longest gap less the run-queue wait in it
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTick > longest) {
            longest = now - lastTick;
            longestEnd = now;
        }
        const long long wait = RunQueueWaitNs();
        longestBusy = std::max(longestBusy, now - lastTick - (wait - lastWait));
        lastWait = wait;
        lastTick = now;
    });

    form.Edit1->setText(QString::fromLocal8Bit(argv[2]));
    clock.start();
    probe.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.Edit1, &enter);
    while (form.Search().Running())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 done = clock.nsecsElapsed();
    for (int i = 0; i < 10; ++i) // the last rows drawn
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    const long long searchCpu = BusiestOtherThreadNs();
    const long peak = StatusKiB("VmHWM");
    const long searched = StatusKiB("VmRSS");

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.Edit1, &esc);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const long afterEsc = StatusKiB("VmRSS");

    std::printf(
        "hits=%lld first_rows_ms=%.1f full_ms=%.1f longest_stall_ms=%.1f "
        "longest_stall_end_ms=%.1f longest_busy_stall_ms=%.1f rss_before_kib=%ld "
        "peak_kib=%ld rss_searched_kib=%ld rss_after_esc_kib=%ld search_thread_cpu_ms=%.1f\n",
        static_cast<long long>(unit.HitCount), first.at / 1e6, done / 1e6, longest / 1e6,
        longestEnd / 1e6, longestBusy / 1e6, before, peak, searched, afterEsc, searchCpu / 1e6);
    return 0;
}
