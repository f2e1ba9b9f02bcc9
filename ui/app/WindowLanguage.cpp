/*
 * Puts one language's texts in place: Japanese goes to UseJapaneseQtTexts, English gets a default
 * locale and a translator.
 */
#include "app/WindowLanguage.h"

#include "app/DesktopIntegration.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace glossik::ui {

bool UseWindowLanguage(QCoreApplication& app, UiLanguage language)
{
    if (language == UiLanguage::Japanese)
        return UseJapaneseQtTexts(app);
    // Qt's own texts are English as they stand.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The application owns the translator as its parent, so only a failed load deletes it here.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/translations/glossik_en.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace glossik::ui
