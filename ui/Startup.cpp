#include "Startup.h"

#include "DesktopIntegration.h"
#include "ErrorDisplay.h"
#include "TFZel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLineEdit>

namespace glossik::ui {

QByteArray ChosenPlatform(const std::function<QByteArray(const char*)>& environment)
{
    const bool wayland =
        !environment("WAYLAND_DISPLAY").isEmpty() || environment("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !environment("DISPLAY").isEmpty() && environment("QT_QPA_PLATFORM").isEmpty())
        return "xcb;wayland";
    return {};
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
    const QByteArray platform = ChosenPlatform([](const char* name) { return qgetenv(name); });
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
