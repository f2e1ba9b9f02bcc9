#pragma once
// Puts the chosen language's texts in place before any window is made: for
// English the window's translation, compiled in from ui/translations, and
// Qt's own English texts; for Japanese the described texts as they are
// written, with Qt's Japanese translation for the standard dialogs.

#include "app/UiLanguage.h"

class QCoreApplication;

namespace glossik::ui {

// Returns whether every translation the language needs was found.
bool UseWindowLanguage(QCoreApplication& app, UiLanguage language);

} // namespace glossik::ui
