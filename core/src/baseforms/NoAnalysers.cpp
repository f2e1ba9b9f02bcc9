// A build without MeCab and Snowball (the Windows one): base forms are
// known to be missing and say so.

#include "baseforms/Analysers.h"

namespace glossik::detail::baseforms {

struct Tagger::Library {};
struct Stemmer::Library {};

Tagger::Tagger(const std::string&) : problem_("this build has no morphological analyser") {}
Tagger::~Tagger() = default;
void Tagger::Words(std::string_view, std::vector<Morpheme>& words)
{
    words.clear();
}
std::string Tagger::Name()
{
    return "MeCab";
}
bool Tagger::Built()
{
    return false;
}

Stemmer::Stemmer() = default;
Stemmer::~Stemmer() = default;
std::string Stemmer::Stem(std::string_view word)
{
    return std::string(word);
}
std::string Stemmer::Name()
{
    return "Snowball";
}
bool Stemmer::Built()
{
    return false;
}

} // namespace glossik::detail::baseforms
