#pragma once
// The window shows Unicode; the term file and the core speak code page 932.
// A thin QString adapter over the conversion the companion uses too.

#include <QString>

#include <string>
#include <string_view>

namespace glossik::ui {

// The search box's text as code page 932: NFC, then each character as its
// code (customary counterparts such as WAVE DASH included). A character the
// code page cannot hold becomes a line feed, a byte no field ever contains,
// so it matches nothing instead of turning into a look-alike that matches
// other text.
std::string SearchBytes(const QString& text);

// The same for a term file read as UTF-8: the characters the code page
// holds as the code page copy shows them, any other as it is.
std::string Utf8SearchBytes(const QString& text);

// Invalid sequences show as U+FFFD.
QString FromCp932(std::string_view bytes);
QString FromUtf8(std::string_view bytes);

} // namespace glossik::ui
