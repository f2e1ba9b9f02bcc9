#include "Startup.h"

#include "DesktopIntegration.h"
#include "ErrorDisplay.h"
#include "TFZel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLineEdit>

namespace glossik::ui {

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
    } catch (const std::exception& e) {
        ShowException(nullptr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

} // namespace glossik::ui
