#include "app/UiLanguage.h"

#include <QList>

namespace glossik::ui {
namespace {

// A locale name is language[_territory][.codeset][@modifier].
bool NamesEnglish(const QByteArray& locale)
{
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        ++end;
    return locale.left(end) == "en";
}

} // namespace

UiLanguage ChosenUiLanguage(const std::function<QByteArray(const char*)>& environment)
{
    QByteArray chosen;
    // A list of only colons names no language, as if LANGUAGE were unset.
    for (const QByteArray& entry : environment("LANGUAGE").split(':'))
        if (!entry.isEmpty()) {
            chosen = entry;
            break;
        }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (chosen.isEmpty())
            chosen = environment(name);
    return NamesEnglish(chosen) ? UiLanguage::English : UiLanguage::Japanese;
}

} // namespace glossik::ui
