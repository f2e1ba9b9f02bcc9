/*
 * Builds the application icon from compiled-in pictures and installs Qt's Japanese texts, two
 * independent steps that share no state.
 */
#include "app/DesktopIntegration.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace glossik::ui {

QIcon ApplicationIcon()
{
    QIcon icon(QStringLiteral(":/pictures/glossik.png"));
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/glossik-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool UseJapaneseQtTexts(QCoreApplication& app)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Set before the load is tried, so the default locale stays Japanese even when false is
    // returned.
    QLocale::setDefault(japanese);
    // The application owns the translator as its parent; only a failed load deletes it here.
    auto* translator = new QTranslator(&app);
    // The system's, kept up to date with Qt; else the copy compiled in.
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(QStringLiteral(":/translations/qtbase_ja.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace glossik::ui
