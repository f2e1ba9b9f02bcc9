#pragma once
// Which language the window speaks. Its texts are written in Japanese, and
// it stays Japanese unless the user's UI language names English: then the
// English translation and Qt's own English texts are used.

#include <QByteArray>
#include <functional>

namespace glossik::ui {

enum class UiLanguage { Japanese, English };

// From the environment (environment(name) gives a variable's value, empty
// when it is unset): the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// that is set and non-empty decides, LANGUAGE by the first entry of its
// colon list. English when that names the language "en" (en, en_US,
// en_GB.UTF-8, en@quot); Japanese for C, POSIX and every other locale.
UiLanguage ChosenUiLanguage(const std::function<QByteArray(const char*)>& environment);

} // namespace glossik::ui
