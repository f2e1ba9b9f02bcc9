#pragma once
// Inflected forms: a text's words in their dictionary forms, Japanese
// through a morphological analyser (MeCab) and Latin words through a
// stemmer (Snowball's English). The analysers are set up at the first use
// and kept for the rest of the process; they are the libraries' own rules,
// none of ours. Where the analyser's dictionary cannot be read, base forms
// are off and Problem() says why in one line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glossik {

// One word of a text: where it stands (bytes of the UTF-8 text) and its
// base form, Latin letters in lower case.
struct BaseWord {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string base;
    bool operator==(const BaseWord&) const = default;
};

class BaseForms {
public:
    // The process's analysers, set up by the first call. The Japanese
    // dictionary is MeCab's own unless GLOSSIK_MECAB_DIC names its folder.
    static const BaseForms& Shared();

    bool Ready() const;
    // Why not, in one line; empty when ready.
    std::string Problem() const;

    // The text as a search tries it: each word in its dictionary form or
    // its stem (a Latin word keeps the case of its letters), the blanks
    // between words kept, the auxiliaries after the last content word
    // dropped. The text itself when base forms are off or it has no word.
    std::string TextOf(std::string_view utf8) const;
    // Every word of a text with its base form, for terms in a text; the
    // auxiliaries stay, since a source may end in one (削除する).
    std::vector<BaseWord> WordsOf(std::string_view utf8) const;

    // Which analysers this build has, for --version: one line.
    static std::string BuiltWith();

    BaseForms(const BaseForms&) = delete;
    BaseForms& operator=(const BaseForms&) = delete;
    ~BaseForms();

private:
    BaseForms();
    struct Word {
        BaseWord word;
        bool auxiliary; // no content of its own (a particle, an auxiliary verb)
    };
    std::vector<Word> Analysed(std::string_view utf8, bool keepCase) const;
    struct Analysers;
    Analysers* analysers_;
};

} // namespace glossik
