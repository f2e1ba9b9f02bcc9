// MeCab's C interface, here and nowhere else: loaded on the first tagger
// (platform::OpenLibrary), so that a run without base forms never loads it
// nor the shared C++ runtime it brings.

#include "baseforms/Analysers.h"

#include "platform/LibraryLoad.h"

#include <mecab.h>

#include <string>

namespace glossik::detail::baseforms {

namespace {

struct Mecab {
    decltype(&::mecab_new) create = nullptr;
    decltype(&::mecab_destroy) destroy = nullptr;
    decltype(&::mecab_strerror) why = nullptr;
    decltype(&::mecab_sparse_tonode2) parse = nullptr;
    std::string problem; // why the library could not be loaded
};

// Loaded once, for the process's life.
const Mecab& Loaded()
{
    static const Mecab mecab = [] {
        Mecab m;
        if (void* library = platform::OpenLibrary(GLOSSIK_MECAB_LIBRARY, m.problem))
            if (!(platform::BindFunction(library, "mecab_new", m.create, m.problem) &&
                  platform::BindFunction(library, "mecab_destroy", m.destroy, m.problem) &&
                  platform::BindFunction(library, "mecab_strerror", m.why, m.problem) &&
                  platform::BindFunction(library, "mecab_sparse_tonode2", m.parse, m.problem))) {
                m.problem = std::string(GLOSSIK_MECAB_LIBRARY) + ": " + m.problem;
                m.create = nullptr;
            }
        return m;
    }();
    return mecab;
}

// Field i of a comma-separated feature string, "*" past its end.
std::string_view FeatureField(std::string_view features, std::size_t i)
{
    for (; i > 0; --i) {
        const std::size_t comma = features.find(',');
        if (comma == std::string_view::npos)
            return "*";
        features.remove_prefix(comma + 1);
    }
    return features.substr(0, features.find(','));
}

} // namespace

struct Tagger::Library {
    mecab_t* tagger = nullptr;
    ~Library()
    {
        if (tagger)
            Loaded().destroy(tagger);
    }
};

Tagger::Tagger(const std::string& folder) : library_(std::make_unique<Library>())
{
    const Mecab& mecab = Loaded();
    if (!mecab.create) {
        problem_ = mecab.problem;
        return;
    }
    // mecab_new takes an argument vector, so a folder with blanks needs no
    // quoting.
    std::string d = "-d";
    std::string dir = folder;
    std::string program = "glossik";
    char* argv[] = {program.data(), d.data(), dir.data(), nullptr};
    library_->tagger = folder.empty() ? mecab.create(1, argv) : mecab.create(3, argv);
    if (!library_->tagger) {
        const char* why = mecab.why(nullptr);
        problem_ = why && *why      ? why
                   : folder.empty() ? "MeCab's own, as its mecabrc names it"
                                    : "GLOSSIK_MECAB_DIC=" + folder;
        return;
    }
    ready_ = true;
}

Tagger::~Tagger() = default;

void Tagger::Words(std::string_view text, std::vector<Morpheme>& words)
{
    words.clear();
    if (!ready_ || text.empty())
        return;
    const mecab_node_t* node = Loaded().parse(library_->tagger, text.data(), text.size());
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE || node->length == 0)
            continue;
        const std::string_view features = node->feature ? node->feature : std::string_view();
        Morpheme m;
        m.offset = static_cast<std::size_t>(node->surface - text.data());
        m.length = node->length;
        m.partOfSpeech = FeatureField(features, 0);
        m.subclass = FeatureField(features, 1);
        // ipadic's seventh field; an unknown word has none worth the name.
        m.dictionaryForm = FeatureField(features, 6);
        words.push_back(m);
    }
}

std::string Tagger::Name()
{
    return GLOSSIK_MECAB_NAME; // built against; loading it to ask would cost every --version
}

bool Tagger::Built()
{
    return true;
}

} // namespace glossik::detail::baseforms
