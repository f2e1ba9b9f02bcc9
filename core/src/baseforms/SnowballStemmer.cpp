// Snowball's C interface (libstemmer), here and nowhere else.

#include "baseforms/Analysers.h"

#include <libstemmer.h>

namespace glossik::detail::baseforms {

struct Stemmer::Library {
    sb_stemmer* stemmer = nullptr;
    ~Library()
    {
        if (stemmer)
            sb_stemmer_delete(stemmer);
    }
};

Stemmer::Stemmer() : library_(std::make_unique<Library>())
{
    library_->stemmer = sb_stemmer_new("english", "UTF_8");
    ready_ = library_->stemmer != nullptr;
}

Stemmer::~Stemmer() = default;

std::string Stemmer::Stem(std::string_view word)
{
    if (!ready_)
        return std::string(word);
    const sb_symbol* stem =
        sb_stemmer_stem(library_->stemmer, reinterpret_cast<const sb_symbol*>(word.data()),
                        static_cast<int>(word.size()));
    if (!stem) // out of memory: the word as it stands
        return std::string(word);
    return std::string(reinterpret_cast<const char*>(stem),
                       static_cast<std::size_t>(sb_stemmer_length(library_->stemmer)));
}

std::string Stemmer::Name()
{
    return "Snowball (english)";
}

bool Stemmer::Built()
{
    return true;
}

} // namespace glossik::detail::baseforms
