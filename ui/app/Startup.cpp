#include "app/Startup.h"

#include "app/DescriptorLimit.h"
#include "app/DesktopIntegration.h"
#include "app/ErrorDisplay.h"
#include "app/WindowLanguage.h"
#include "app/WindowStart.h"
#include "app/XServerProbe.h"
#include "handover/HandOver.h"
#include "handover/LookUp.h"
#include "window/StatusTrace.h"
#include "window/TFZel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace glossik::ui {

QByteArray ChosenPlatform(const std::function<QByteArray(const char*)>& environment,
                          const std::function<bool(const QByteArray&)>& xServerAnswers)
{
    const bool wayland =
        !environment("WAYLAND_DISPLAY").isEmpty() || environment("XDG_SESSION_TYPE") == "wayland";
    const QByteArray display = environment("DISPLAY");
    if (!wayland || display.isEmpty() || !environment("QT_QPA_PLATFORM").isEmpty())
        return {};
    // A DISPLAY left over from elsewhere, with no server behind it: straight
    // to Wayland, without the xcb plugin's complaints on the way.
    return xServerAnswers(display) ? "xcb;wayland" : "wayland";
}

void PrepareApplication()
{
    QApplication::setOrganizationName(QStringLiteral("mivo"));
    QApplication::setApplicationName(QStringLiteral("glossik"));
    // Before the first translated text.
    UseWindowLanguage(*QCoreApplication::instance(),
                      ChosenUiLanguage([](const char* name) { return qgetenv(name); }));
    QApplication::setApplicationDisplayName(QCoreApplication::translate("Startup", "用語検索"));
    QGuiApplication::setDesktopFileName(QStringLiteral("glossik"));
    QApplication::setWindowIcon(ApplicationIcon());
    // The form's face is rarely installed outside Japanese Windows.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
}

namespace {

void Say(const QString& text)
{
    std::fprintf(stderr, "glossik: %s\n", text.toLocal8Bit().constData());
}

// Qt aborts when no platform plugin can start (a DISPLAY naming no server,
// a missing plugin); the window could not start, which is exit status 1,
// not a crash.
void NoPlatformIsAFailure(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv)
{
#ifndef Q_OS_WIN
    // Before the application exists, which is when Qt picks its platform;
    // Windows has but one.
    const QByteArray platform =
        ChosenPlatform([](const char* name) { return qgetenv(name); }, XServerAnswers);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
#endif
    RaiseDescriptorLimit();
    const QtMessageHandler before = qInstallMessageHandler(NoPlatformIsAFailure);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    PrepareApplication();
    return app;
}

} // namespace

int RunWindow(int& argc, char** argv, WindowStart& start)
{
    std::unique_ptr<QApplication> app;
    HandOverMessage message = start.message;
    const bool lookUp = start.line.source != CommandLine::Source::None;
    std::unique_ptr<PlaceLock> ownLock;
    PlaceLock* lock = start.lock;
    bool listen = start.listen;
    if (!start.looked) {
        // The selection is read here, by the process the key started, so
        // the window never waits on another program's clipboard.
        app = StartApplication(argc, argv);
        message = ClipboardMessage(start.line.source == CommandLine::Source::Selection,
                                   start.line.inText);
        ownLock = std::make_unique<PlaceLock>(start.place.lockPath, kLockWaitMs);
        lock = ownLock.get();
        listen = start.place.usable();
        if (listen) {
            switch (HandToOpenWindow(start.place.socketPath, message)) {
            case Handing::Delivered:
                return 0;
            case Handing::WindowSilent:
                return 1;
            case Handing::OpenNotListening:
                listen = false;
                break;
            case Handing::OpenListening:
                break;
            }
        }
    }

    if (!app)
        app = StartApplication(argc, argv);
    HandOverServer server;
    if (listen && !server.Listen(start.place.socketPath))
        Say(QStringLiteral("look-ups cannot reach this window: %1").arg(server.ErrorString()));
    if (lock)
        lock->Release();
    try {
        UZel unit;
        TFZel form(unit);
        TraceStatusPaints(form.Lb_ex);
        form.show();
        form.Edit1->setFocus();
        QObject::connect(
            &server, &HandOverServer::Received, &form,
            [&form](const HandOverMessage& received) { PresentLookUp(form, received); });
        if (lookUp)
            PresentLookUp(form, message);
        return app->exec();
    } catch (const ERegistryException& e) {
        ShowException(nullptr, e.message());
    } catch (const std::bad_alloc&) {
        ShowMessage(nullptr, OutOfMemoryMessage());
    } catch (const std::exception& e) {
        ShowException(nullptr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

} // namespace glossik::ui
