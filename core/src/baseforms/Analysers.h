#pragma once
// The two libraries behind base forms, each behind a class of its own so
// that their headers stay in one file apiece (MecabTagger.cpp,
// SnowballStemmer.cpp; NoAnalysers.cpp for a build without them). Neither
// is safe to call from two threads at once: BaseForms.cpp holds them under
// one lock.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail::baseforms {

// One word as MeCab read it: where it lies in the text, and the features
// the dictionary gives (part of speech and its first subclass, the
// dictionary form; "*" where the dictionary has none), which hold until the
// tagger's next call.
struct Morpheme {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string_view partOfSpeech;
    std::string_view subclass;
    std::string_view dictionaryForm;
};

class Tagger {
public:
    // The dictionary in folder, or MeCab's own (its mecabrc) for an empty
    // one; Ready() false and Problem() saying why when it cannot be read.
    explicit Tagger(const std::string& folder);
    ~Tagger();
    Tagger(const Tagger&) = delete;
    Tagger& operator=(const Tagger&) = delete;
    bool Ready() const { return ready_; }
    const std::string& Problem() const { return problem_; }
    // The words of a UTF-8 text into words; blanks between them belong to
    // none.
    void Words(std::string_view text, std::vector<Morpheme>& words);
    // "MeCab 0.996", or what the build left out.
    static std::string Name();
    static bool Built();

private:
    struct Library;
    std::unique_ptr<Library> library_;
    bool ready_ = false;
    std::string problem_;
};

class Stemmer {
public:
    Stemmer();
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;
    bool Ready() const { return ready_; }
    // The stem of one lower-case UTF-8 word.
    std::string Stem(std::string_view word);
    static std::string Name();
    static bool Built();

private:
    struct Library;
    std::unique_ptr<Library> library_;
    bool ready_ = false;
};

} // namespace glossik::detail::baseforms
