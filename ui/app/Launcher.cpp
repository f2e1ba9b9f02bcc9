/*
 * Settles as much of a start as it can before the window library is loaded. The command line is
 * parsed first, then the display and the hand-over place are found, and a text or a list of files
 * is offered to a window already open. Only when that does not end the run is the window loaded,
 * with the findings passed on in one WindowStart.
 */
#include "app/Launcher.h"

#include "app/WindowStart.h"
#include "handover/CommandLine.h"
#include "handover/HandOver.h"
#include "handover/HandOverPlace.h"
#include "handover/LookUpText.h"
#include "platform/ProgramArguments.h"
#include "platform/User.h"
#include "platform/WindowLoad.h"

#include <QDir>

#include <cstdio>

namespace glossik::ui {
namespace {

void Say(const QString& text)
{
    std::fprintf(stderr, "glossik: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int Launch(int& argc, char** argv)
{
    const auto environment = [](const char* name) { return qgetenv(name); };
    WindowStart start;
    start.line = ParseCommandLine(ProgramArguments(argc, argv), CurrentFolder());
    const CommandLine& line = start.line;
    if (!line.error.isEmpty()) {
        Say(line.error + QStringLiteral("\nTry 'glossik --help'."));
        return kExitBadUsage;
    }
    if (line.help) {
        std::fputs(Usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs("glossik " GLOSSIK_VERSION "\n" GLOSSIK_BASE_FORMS_TEXT "\n", stdout);
        return 0;
    }
    // Checked after help and version, so both of those work without a display.
    const QString display = DisplayKey(line.displayOption, line.platformOption, environment);
    if (display.isEmpty()) {
        Say(QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
        return kExitBadUsage;
    }
    start.place = FindHandOverPlace(display, CurrentUser(), environment, QDir::tempPath());
    // Not fatal: the window still opens, but for a text, files or a plain start it does not
    // listen.
    if (!start.place.usable())
        Say(QStringLiteral("look-ups cannot reach a window: %1").arg(start.place.problem));

    // A text, or no look-up at all, is settled here under the lock; the
    // selection needs the display, and so the window library, to be read.
    PlaceLock lock(start.place.lockPath, kLockWaitMs);
    if (line.source == CommandLine::Source::Text || line.source == CommandLine::Source::Open) {
        // Files win over text; a text goes out either as an in-text search or whole.
        start.message = line.source == CommandLine::Source::Open ? OpenMessage(line.files)
                        : line.inText ? InTextMessage(InTextSearch(line.text))
                                      : TextMessage(line.text);
        // An empty frame means the message cannot be sent. This is tested even when the place is
        // unusable, so the same arguments fail alike either way.
        if (FrameMessage(start.message).isEmpty()) {
            Say(QStringLiteral("too many file names to hand over at once"));
            return kExitBadUsage;
        }
        start.looked = true;
        start.listen = start.place.usable();
        if (start.place.usable()) {
            switch (HandToOpenWindow(start.place.socketPath, start.message)) {
            case Handing::Delivered:
                return 0;
            case Handing::WindowSilent:
                return kExitNotAnswered;
            case Handing::OpenNotListening:
                // A window is open but does not listen, so this start opens its own and does not
                // listen either.
                start.listen = false;
                break;
            case Handing::OpenListening:
                break;
            }
        }
    } else if (line.source == CommandLine::Source::None) {
        // A plain start opens a window as always, and answers look-ups only
        // when no other window does.
        start.looked = true;
        start.listen = start.place.usable() && !WindowAnswers(start.place.socketPath, kAnswerMs);
    } else {
        // This branch leaves `looked` unset and gives the lock up before the window library is
        // loaded.
        lock.Release();
    }
    // Points at a local of this function, which stays valid because the window runs inside the
    // call below.
    start.lock = &lock;

    QString why;
    const RunWindowEntry run = LoadWindow(&why);
    if (!run) {
        Say(why);
        return kExitNotAnswered;
    }
    return run(&argc, argv, &start);
}

} // namespace glossik::ui
