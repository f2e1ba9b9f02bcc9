// The base-form rules over the two analysers: which word is an auxiliary
// is what MeCab's dictionary says of it, and a Latin word's form is
// Snowball's stem.

#include "glossik/BaseForms.h"

#include "baseforms/Analysers.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace glossik {
namespace {

using detail::baseforms::Morpheme;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsLatinWord(std::string_view word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), IsAsciiLetter);
}

std::string LowerAscii(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Words that carry no content of their own after the last one that does:
// particles, auxiliary verbs, symbols, and the verbs and adjectives the
// dictionary marks as dependent or as suffixes (いる in ている, れる).
bool IsAuxiliary(const Morpheme& m)
{
    if (m.partOfSpeech == "助詞" || m.partOfSpeech == "助動詞" || m.partOfSpeech == "記号")
        return true;
    return (m.partOfSpeech == "動詞" || m.partOfSpeech == "形容詞") &&
           (m.subclass == "非自立" || m.subclass == "接尾");
}

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A FIFO or a device among a named dictionary's files would hold MeCab's
// read for as long as nobody writes to it: refused, as a file that cannot
// be read. The files MeCab opens in a dictionary folder:
std::string NotAFile(const std::string& folder)
{
    for (const char* name : {"dicrc", "sys.dic", "unk.dic", "matrix.bin", "char.bin"}) {
        platform::FileStatus status;
        const std::string path = folder + "/" + name;
        if (platform::StatusOfName(path, status) && status.type != platform::FileType::Regular)
            return path + " is not a regular file";
    }
    return {};
}

} // namespace

struct BaseForms::Analysers {
    std::mutex lock; // neither library may be called from two threads at once
    detail::baseforms::Tagger tagger;
    detail::baseforms::Stemmer stemmer;
    std::vector<Morpheme> words; // the last call's, under the lock
    std::string refused;         // why the named folder was not handed to MeCab
    explicit Analysers(const std::string& folder, std::string why)
        : tagger(why.empty() ? folder : std::string()), refused(std::move(why))
    {
    }

    // A word's base form; a Latin word's stem keeps the case of the letters
    // it shares with the word.
    std::string BaseOf(std::string_view text, const Morpheme& m, bool keepCase)
    {
        const std::string_view surface = text.substr(m.offset, m.length);
        if (IsLatinWord(surface)) {
            const std::string lower = LowerAscii(surface);
            std::string stem = stemmer.Stem(lower);
            if (keepCase)
                for (std::size_t i = 0; i < stem.size() && i < surface.size(); ++i)
                    if (stem[i] == lower[i])
                        stem[i] = surface[i];
            return stem;
        }
        if (m.dictionaryForm.empty() || m.dictionaryForm == "*")
            return std::string(surface);
        return std::string(m.dictionaryForm);
    }
};

BaseForms::BaseForms()
{
    const char* folder = std::getenv("GLOSSIK_MECAB_DIC");
    const std::string named = folder ? folder : "";
    analysers_ = new Analysers(named, named.empty() ? std::string() : NotAFile(named));
}

BaseForms::~BaseForms()
{
    delete analysers_;
}

const BaseForms& BaseForms::Shared()
{
    static const BaseForms shared;
    return shared;
}

bool BaseForms::Ready() const
{
    return analysers_->refused.empty() && analysers_->tagger.Ready() && analysers_->stemmer.Ready();
}

std::string BaseForms::Problem() const
{
    if (!detail::baseforms::Tagger::Built())
        return "this build has no morphological analyser";
    if (!analysers_->refused.empty())
        return "the Japanese dictionary cannot be read (" + analysers_->refused + ")";
    if (!analysers_->tagger.Ready())
        return "the Japanese dictionary cannot be read (" + OneLine(analysers_->tagger.Problem()) +
               ")";
    if (!analysers_->stemmer.Ready())
        return "the English stemmer cannot be set up";
    return {};
}

namespace {

// Where the piece of text from `from` that MeCab reads at once ends: after
// the line or the sentence (。), as MeCab reads text, and at most kPiece
// bytes on, at a character's start. A whole document, or a long run of
// marks, at once would be one lattice its size, which takes more than
// linear time.
constexpr std::size_t kPiece = 4096;

std::size_t PieceEnd(std::string_view text, std::size_t from)
{
    const std::size_t limit = std::min(text.size(), from + kPiece);
    for (std::size_t i = from; i < limit; ++i) {
        if (text[i] == '\n')
            return i + 1;
        if (text.compare(i, 3, "\u3002") == 0)
            return i + 3;
    }
    std::size_t end = limit;
    while (end > from + 1 && end < text.size() &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

std::vector<BaseForms::Word> BaseForms::Analysed(std::string_view utf8, bool keepCase) const
{
    std::vector<Word> out;
    const std::lock_guard held(analysers_->lock);
    for (std::size_t from = 0; from < utf8.size();) {
        const std::size_t end = PieceEnd(utf8, from);
        const std::string_view piece = utf8.substr(from, end - from);
        analysers_->tagger.Words(piece, analysers_->words);
        for (const Morpheme& m : analysers_->words)
            out.push_back(
                Word{BaseWord{from + m.offset, m.length, analysers_->BaseOf(piece, m, keepCase)},
                     IsAuxiliary(m)});
        from = end;
    }
    return out;
}

std::string BaseForms::TextOf(std::string_view utf8) const
{
    if (!Ready())
        return std::string(utf8);
    const std::vector<Word> words = Analysed(utf8, true);
    std::size_t kept = words.size();
    while (kept > 0 && words[kept - 1].auxiliary)
        --kept;
    if (kept == 0)
        return std::string(utf8);
    std::string out;
    std::size_t end = words[0].word.offset;
    for (std::size_t i = 0; i < kept; ++i) {
        const BaseWord& w = words[i].word;
        out.append(utf8.substr(end, w.offset - end)); // the blanks between
        out += w.base;
        end = w.offset + w.length;
    }
    return out;
}

std::vector<BaseWord> BaseForms::WordsOf(std::string_view utf8) const
{
    std::vector<BaseWord> out;
    if (!Ready() || utf8.empty())
        return out;
    std::vector<Word> words = Analysed(utf8, false);
    out.reserve(words.size());
    for (Word& w : words)
        out.push_back(std::move(w.word));
    return out;
}

std::string BaseForms::BuiltWith()
{
    using detail::baseforms::Stemmer;
    using detail::baseforms::Tagger;
    if (!Tagger::Built() && !Stemmer::Built())
        return "base forms: not in this build (no MeCab, no Snowball)";
    return "base forms: " + Tagger::Name() + ", " + Stemmer::Name();
}

} // namespace glossik
