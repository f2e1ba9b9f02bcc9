/*
 * Compares language tags without regard to ASCII case and picks a TBX file's two languages from a
 * list of those it names; the pickers write to the options only when they return true.
 */
#include "glossik/TbxLanguages.h"

namespace glossik {
namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// BCP 47 writes "-"; some tools write POSIX's "_".
std::string_view Primary(std::string_view tag)
{
    const std::size_t cut = tag.find_first_of("-_");
    // "ja-JP" and "ja_JP" both give "ja"; a tag that starts with a separator gives an empty part.
    return cut == std::string_view::npos ? tag : tag.substr(0, cut);
}

} // namespace

// Separators count here: "en-US" equals "EN-us" but not "en_US".
bool ExactLanguage(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool SameLanguage(std::string_view a, std::string_view b)
{
    const std::string_view x = Primary(a), y = Primary(b);
    // An empty primary part matches nothing, not even another empty one.
    return !x.empty() && ExactLanguage(x, y);
}

bool TbxLanguageList::Has(std::string_view language) const
{
    for (const std::string& section : sections)
        if (SameLanguage(section, language))
            return true;
    return false;
}

bool JapaneseWithEnglish(const TbxLanguageList& list, TbxOptions& options)
{
    if (!list.japanese || !list.english)
        return false;
    options.first = "ja";
    options.second = "en";
    return true;
}

bool DocumentPair(const TbxLanguageList& list, TbxOptions& options)
{
    const std::string first = !list.document.empty()   ? list.document
                              : !list.sections.empty() ? list.sections.front()
                                                       : std::string();
    // With document "en-US" and sections "en-GB", "ja", the first section is passed over as the
    // same language and the pair is "en-US", "ja".
    for (const std::string& section : list.sections)
        if (!first.empty() && !SameLanguage(first, section)) {
            options.first = first;
            options.second = section;
            return true;
        }
    return false;
}

} // namespace glossik
