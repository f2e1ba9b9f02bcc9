// Snowball's C interface (libstemmer), here and nowhere else: loaded on the
// first stemmer, since its tables of every language cost a run that stems
// nothing some 90 pages of relocations.

#include "baseforms/Analysers.h"

#include "platform/LibraryLoad.h"

#include <libstemmer.h>

#include <string>

namespace glossik::detail::baseforms {

namespace {

struct Snowball {
    decltype(&::sb_stemmer_new) create = nullptr;
    decltype(&::sb_stemmer_delete) destroy = nullptr;
    decltype(&::sb_stemmer_stem) stem = nullptr;
    decltype(&::sb_stemmer_length) length = nullptr;
};

// Loaded once, for the process's life; without it words stand as they are.
const Snowball& Loaded()
{
    static const Snowball snowball = [] {
        Snowball s;
        std::string problem;
        if (void* library = platform::OpenLibrary(GLOSSIK_STEMMER_LIBRARY, problem))
            if (!(platform::BindFunction(library, "sb_stemmer_new", s.create, problem) &&
                  platform::BindFunction(library, "sb_stemmer_delete", s.destroy, problem) &&
                  platform::BindFunction(library, "sb_stemmer_stem", s.stem, problem) &&
                  platform::BindFunction(library, "sb_stemmer_length", s.length, problem)))
                s.create = nullptr;
        return s;
    }();
    return snowball;
}

} // namespace

struct Stemmer::Library {
    sb_stemmer* stemmer = nullptr;
    ~Library()
    {
        if (stemmer)
            Loaded().destroy(stemmer);
    }
};

Stemmer::Stemmer() : library_(std::make_unique<Library>())
{
    const Snowball& snowball = Loaded();
    if (snowball.create)
        library_->stemmer = snowball.create("english", "UTF_8");
    ready_ = library_->stemmer != nullptr;
}

Stemmer::~Stemmer() = default;

std::string Stemmer::Stem(std::string_view word)
{
    if (!ready_)
        return std::string(word);
    const Snowball& snowball = Loaded();
    const sb_symbol* stem =
        snowball.stem(library_->stemmer, reinterpret_cast<const sb_symbol*>(word.data()),
                      static_cast<int>(word.size()));
    if (!stem) // out of memory: the word as it stands
        return std::string(word);
    return std::string(reinterpret_cast<const char*>(stem),
                       static_cast<std::size_t>(snowball.length(library_->stemmer)));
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
