#pragma once
// What the window takes from the desktop it runs on: the icon in every size
// a desktop asks for, and Qt's own Japanese texts for the standard dialogs
// of a Japanese window.

#include <QIcon>

class QCoreApplication;

namespace glossik::ui {

// The 16-colour 32 x 32 drawing and the sizes from 16 to 256 made for
// docks, menus and task switchers.
QIcon ApplicationIcon();

// Loads Qt's Japanese translations (the open dialog, the message boxes,
// the search box's menu) into `app` whatever the system's locale, since
// every other text of the Japanese window is Japanese, and makes Japanese the default locale for
// the dates and sizes those dialogs show. Returns whether they were found.
bool UseJapaneseQtTexts(QCoreApplication& app);

} // namespace glossik::ui
