#include "Startup.h"

#include "DesktopIntegration.h"
#include "ErrorDisplay.h"
#include "TFZel.h"
#include "XServerProbe.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLineEdit>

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
    QApplication::setApplicationDisplayName(QStringLiteral("用語検索"));
    QGuiApplication::setDesktopFileName(QStringLiteral("glossik"));
    QApplication::setWindowIcon(ApplicationIcon());
    UseJapaneseQtTexts(*QCoreApplication::instance());
    // The form's face is rarely installed outside Japanese Windows.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
}

int RunApplication(int& argc, char** argv)
{
    // Before the application exists, which is when Qt picks its platform.
    const QByteArray platform =
        ChosenPlatform([](const char* name) { return qgetenv(name); }, XServerAnswers);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    PrepareApplication();
    try {
        UZel unit;
        TFZel form(unit);
        form.show();
        form.Edit1->setFocus();
        return app.exec();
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
