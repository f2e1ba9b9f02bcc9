#include "intext/BaseFormSources.h"

#include "glossik/BaseForms.h"

#include "text/Folding.h"

#include <algorithm>
#include <unordered_map>

namespace glossik::detail {
namespace {

constexpr char kBetween = '\x1f'; // in no base form: words stay whole

// The words' base forms as one key, folded as the sources are; starts
// gets where each word's base begins in it.
std::string KeyOf(const std::vector<BaseWord>& words, const TextFolds& folds,
                  std::vector<std::size_t>* starts)
{
    std::string key(1, kBetween);
    for (const BaseWord& w : words) {
        if (starts)
            starts->push_back(key.size() - 1);
        if (folds.Any())
            folding::AppendFolded(w.base, TextEncoding::Utf8, folds, key);
        else
            key += w.base;
        key += kBetween;
    }
    return key;
}

// Whether a source may stand in a text in another form than its own: one
// with neither hiragana (where Japanese words inflect) nor a Latin letter
// (which the stemmer cuts) is found as it stands wherever its words are.
bool MayInflect(std::string_view source)
{
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto b = static_cast<unsigned char>(source[i]);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
            return true;
        // U+3041-U+309F: E3 81 81 to E3 82 9F.
        if (b == 0xE3 && i + 2 < source.size()) {
            const auto c = static_cast<unsigned char>(source[i + 1]);
            const auto d = static_cast<unsigned char>(source[i + 2]);
            if ((c == 0x81 && d >= 0x81) || (c == 0x82 && d <= 0x9F))
                return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<BaseFormSources> BaseFormSources::Of(const EntryTable& table,
                                                     const TextFolds& folds)
{
    const BaseForms& forms = BaseForms::Shared();
    if (!forms.Ready())
        return nullptr;
    auto out = std::make_unique<BaseFormSources>();
    out->folds_ = folds;
    out->keys_.Clear(TextEncoding::Utf8);
    out->keys_.Reserve(table.Size(), table.Bytes());
    for (std::size_t i = 0; i < table.Size(); ++i) {
        if (!MayInflect(table.First(i)))
            continue;
        const std::vector<BaseWord> words = forms.WordsOf(table.First(i));
        if (words.empty())
            continue;
        out->keys_.Add(KeyOf(words, folds, nullptr), {}, {});
        out->entries_.push_back(static_cast<std::uint32_t>(i));
    }
    out->index_.Build(out->keys_);
    return out;
}

void BaseFormSources::AddListed(std::string_view text, bool all,
                                std::vector<ListedTerm>& listed) const
{
    const std::vector<BaseWord> words = BaseForms::Shared().WordsOf(text);
    if (words.empty())
        return;
    std::vector<std::size_t> starts;
    const std::string key = KeyOf(words, folds_, &starts);
    // A find begins at the separator before a word and ends after the one
    // after a word: back to the text's bytes from the first word's start
    // to the last one's end.
    const auto wordAt = [&](std::size_t offset) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                        starts.begin() - 1);
    };
    std::unordered_map<std::size_t, std::size_t> at; // entry -> its place in listed
    for (std::size_t k = 0; k < listed.size(); ++k)
        at.emplace(listed[k].entry, k);
    for (const ListedTerm& found : index_.List(key, all)) {
        const BaseWord& first = words[wordAt(found.at.offset)];
        const BaseWord& last = words[wordAt(found.at.offset + found.at.length - 2)];
        const ListedTerm term{entries_[found.entry],
                              {first.offset, last.offset + last.length - first.offset}};
        const auto [place, added] = at.emplace(term.entry, listed.size());
        if (added)
            listed.push_back(term);
        else if (term.at.offset < listed[place->second].at.offset)
            listed[place->second] = term;
    }
}

std::size_t BaseFormSources::ReservedBytes() const
{
    return keys_.Bytes() + entries_.capacity() * sizeof(std::uint32_t) + index_.ReservedBytes();
}

} // namespace glossik::detail
