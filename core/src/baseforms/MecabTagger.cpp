// MeCab's C interface, here and nowhere else.

#include "baseforms/Analysers.h"

#include <mecab.h>

#include <string>

namespace glossik::detail::baseforms {

struct Tagger::Library {
    mecab_t* tagger = nullptr;
    ~Library()
    {
        if (tagger)
            mecab_destroy(tagger);
    }
};

namespace {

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

Tagger::Tagger(const std::string& folder) : library_(std::make_unique<Library>())
{
    // mecab_new takes an argument vector, so a folder with blanks needs no
    // quoting.
    std::string d = "-d";
    std::string dir = folder;
    std::string program = "glossik";
    char* argv[] = {program.data(), d.data(), dir.data(), nullptr};
    library_->tagger = folder.empty() ? mecab_new(1, argv) : mecab_new(3, argv);
    if (!library_->tagger) {
        const char* why = mecab_strerror(nullptr);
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
    const mecab_node_t* node = mecab_sparse_tonode2(library_->tagger, text.data(), text.size());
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
    return std::string("MeCab ") + mecab_version();
}

bool Tagger::Built()
{
    return true;
}

} // namespace glossik::detail::baseforms
