#include "match/SearchPass.h"

#include "text/TextRules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace glossik::detail {
namespace {

// How often a byte stands in a typical glossary, roughly: the rarest byte of
// the search text is the one to look for with memchr.
int Commonness(unsigned char b, TextEncoding encoding)
{
    if ((b >= 'a' && b <= 'z') || b == ' ' || b == '_')
        return 3;
    if (encoding == TextEncoding::Utf8) // kana, other leading bytes, kana's second bytes
        return b == 0xE3 ? 3 : (b >= 0xC2 && b <= 0xEF) || (b >= 0x80 && b <= 0x83) ? 2 : 1;
    if (b == 0x81 || b == 0x82 || b == 0x83 || (b >= 0x88 && b <= 0x9F))
        return 2;
    return 1;
}

// A text of whole characters one of which has another code too is matched
// on a copy of the bytes with every such character under one code; any
// other text, the usual case, on the bytes as they are.
bool NeedsCanonical(const std::string& text, TextEncoding encoding)
{
    // UTF-8 text has forms of its own: NeedsUnicodeForms.
    return encoding == TextEncoding::Cp932 && cp932::HoldsTwin(text) &&
           cp932::IsCharBoundary(text, text.size());
}

// A UTF-8 text is compared in the one form of UnicodeForms.h; it needs the
// file in that form too only when it holds a character with several forms.
bool NeedsUnicodeForms(const std::string& text, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 && forms::HoldsVariant(forms::Canonical(text));
}

std::string Canonical(std::string text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return forms::Canonical(text);
    cp932::CanonicalInPlace(text.data(), text.size());
    return text;
}

} // namespace

Pass::Pass(const std::string& text, bool prefix, TextEncoding encoding, const TextFolds& folds)
    : folds_{folds, {}, {}, {}, {}, false, {}}, folded_(folds.Any()),
      canonical_(!folded_ && NeedsCanonical(text, encoding)),
      unicode_(!folded_ && NeedsUnicodeForms(text, encoding)),
      canonicalText_(folded_                  ? folding::Folded(text, encoding, folds)
                     : canonical_ || unicode_ ? Canonical(text, encoding)
                                              : std::string()),
      text_(folded_ || canonical_ || unicode_ ? std::string_view(canonicalText_)
                                              : std::string_view(text)),
      lowered_(prefix ? Lowered(text_, encoding) : std::string()), prefix_(prefix),
      encoding_(encoding)
{
    if (unicode_)
        changes_ = std::make_unique<forms::ChangeFilter>(text_);
    if (folded_)
        ChooseAnchor();
    if (prefix && !text_.empty())
        FindFirstBytes();
    auto commonness = [&](std::size_t i) {
        return Commonness(static_cast<unsigned char>(text_[i]), encoding);
    };
    for (std::size_t i = 0; i < text_.size(); ++i)
        if (commonness(i) < commonness(anchor_))
            anchor_ = i;
    // Two bytes side by side are far rarer than one: the index's probe
    // looks for the rarest pair.
    for (std::size_t i = 1; i + 1 < text_.size(); ++i)
        if (commonness(i) + commonness(i + 1) < commonness(pairAt_) + commonness(pairAt_ + 1))
            pairAt_ = i;
}

void Pass::ChooseAnchor()
{
    // No field holds a line feed (a character the code page lacks).
    if (text_.empty() || text_.find('\n') != std::string_view::npos)
        return;
    auto rarest = [&](const std::string& bytes) {
        std::size_t at = bytes.size() - 1;
        for (std::size_t i = bytes.size(); i-- > 0;)
            if (Commonness(static_cast<unsigned char>(bytes[i]), encoding_) <
                Commonness(static_cast<unsigned char>(bytes[at]), encoding_))
                at = i;
        return at;
    };
    std::string every; // the variants of all the text's characters
    // Each character's variants and their score, the rarest first below.
    std::vector<std::pair<int, std::vector<std::string>>> scored;
    std::vector<std::pair<std::string_view, std::vector<std::string>>> inOrder;
    for (std::size_t i = 0; i < text_.size();) {
        std::size_t n = 1;
        const auto b = static_cast<unsigned char>(text_[i]);
        if (encoding_ == TextEncoding::Cp932)
            n = cp932::IsLeadByte(b) && i + 1 < text_.size() ? 2 : 1;
        else
            n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        n = std::min(n, text_.size() - i);
        std::vector<std::string> variants =
            folding::VariantsOf(text_.substr(i, n), encoding_, folds_.folds);
        int score = 0;
        for (const std::string& v : variants) {
            score += Commonness(static_cast<unsigned char>(v[rarest(v)]), encoding_);
            every += v;
        }
        inOrder.emplace_back(text_.substr(i, n), variants);
        if (std::none_of(scored.begin(), scored.end(),
                         [&](const auto& s) { return s.second == variants; }))
            scored.emplace_back(score, std::move(variants));
        i += n;
    }
    ChoosePair(inOrder);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The next two rarest characters: an entry that holds none of the
    // variants of either cannot hold the text, and is not folded.
    for (std::size_t k = 1; k < scored.size() && k <= 2; ++k)
        folds_.filters.push_back(std::move(scored[k].second));
    for (std::string& v : scored.front().second) {
        const std::size_t at = rarest(v);
        folds_.anchors.emplace_back(std::move(v), at);
    }
    // A UTF-8 chunk is matched by its bytes only where no change of form
    // bears on those characters.
    if (encoding_ == TextEncoding::Utf8)
        changes_ = std::make_unique<forms::ChangeFilter>(forms::Canonical(every));
}

namespace {

// Where in bytes the rarest two side by side stand.
std::size_t RarestPair(const std::string& bytes, TextEncoding encoding)
{
    std::size_t at = 0;
    auto score = [&](std::size_t i) {
        return Commonness(static_cast<unsigned char>(bytes[i]), encoding) +
               Commonness(static_cast<unsigned char>(bytes[i + 1]), encoding);
    };
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i)
        if (score(i) < score(at))
            at = i;
    return at;
}

} // namespace

void Pass::ChoosePair(
    const std::vector<std::pair<std::string_view, std::vector<std::string>>>& chars)
{
    // Two characters of the folded text side by side stand side by side in
    // the file, written as any of their variants, unless a variant of the
    // first takes a sound mark after it (ﾊ for パ), or a run of long-vowel
    // marks the fold drops may stand between them (after a katakana letter
    // that ends a word).
    const std::string mark = encoding_ == TextEncoding::Utf8 ? "\xE3\x83\xBC" : "\x81\x5B";
    auto safe = [&](std::size_t i) {
        const auto& [first, variants] = chars[i];
        for (const std::string& v : variants)
            if (folding::Folded(v, encoding_, folds_.folds) != first)
                return false;
        if (!folds_.folds.longVowel)
            return true;
        const std::string joined = std::string(first) + mark + std::string(chars[i + 1].first);
        return folding::Folded(joined, encoding_, folds_.folds) == joined;
    };
    // Only for Latin letters: their anchor, a letter in either case, stands
    // in most English glosses, where a kana's or a kanji's variants are
    // rare enough for memchr. The pair of the rarest letters in English.
    auto letter = [&](std::size_t i) {
        const std::string_view c = chars[i].first;
        return c.size() == 1 && c[0] >= 'a' && c[0] <= 'z' ? c[0] : '\0';
    };
    auto commonness = [](char c) {
        return static_cast<int>(std::string_view("zqjxkvbpygfwmucldrhsnioate").find(c));
    };
    std::vector<std::string> best;
    int bestScore = 0;
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        if (!letter(i) || !letter(i + 1) ||
            chars[i].second.size() * chars[i + 1].second.size() > 4 * PairScan::kMaxPairs ||
            !safe(i))
            continue;
        const int score = commonness(letter(i)) + commonness(letter(i + 1));
        if (!best.empty() && score >= bestScore)
            continue;
        best.clear();
        bestScore = score;
        for (const std::string& a : chars[i].second)
            for (const std::string& b : chars[i + 1].second)
                best.push_back(a + b);
    }
    std::vector<std::size_t> at;
    for (const std::string& s : best)
        at.push_back(RarestPair(s, encoding_));
    folds_.pairs = !best.empty() && folds_.pairScan.Set(best, at);
}

Probe Pass::StreamProbe() const
{
    // A folded text is matched on a copy, whose bytes the index does not see.
    if (folded_ || canonical_ || text_.empty())
        return {};
    if (prefix_)
        return anyFirst_ ? Probe{} : Probe{Probe::Kind::FieldStart, first_[0], first_[1]};
    return ProbeFor(text_, pairAt_);
}

bool Pass::SecondFieldBytes(char second[2]) const
{
    // UTF-8's lowering looks at bytes further on than a character; code page
    // 932's goes a character at a time, as LoweredPrefixEquals reads it.
    if (StreamProbe().kind != Probe::Kind::FieldStart || encoding_ != TextEncoding::Cp932 ||
        text_.size() < 2)
        return false;
    const std::size_t n = lowered_.size();
    auto lowered = [](unsigned char b, unsigned char t, std::size_t width) {
        char code[2] = {static_cast<char>(b), static_cast<char>(t)};
        cp932::LowerInPlace(code, width);
        return std::pair{code[0], code[1]};
    };
    // The first field is matched as it stands.
    std::vector<char> found{text_[1]};
    auto add = [&](unsigned t) {
        if (std::find(found.begin(), found.end(), static_cast<char>(t)) == found.end())
            found.push_back(static_cast<char>(t));
    };
    // The second: its first character lowered, and then (after a single
    // byte) the next one's first byte.
    bool afterSingle = false;
    for (const char f : first_) {
        const auto b = static_cast<unsigned char>(f);
        if (!cp932::IsLeadByte(b)) {
            afterSingle = true;
            continue;
        }
        for (unsigned t = 0; t < 256; ++t)
            if (lowered(b, static_cast<unsigned char>(t), 2) == std::pair{lowered_[0], lowered_[1]})
                add(t);
    }
    for (unsigned t = 0; afterSingle && t < 256 && found.size() <= 2; ++t) {
        bool fits = false;
        if (cp932::IsLeadByte(static_cast<unsigned char>(t)) && n > 2) {
            for (unsigned u = 0; u < 256 && !fits; ++u)
                fits = lowered(static_cast<unsigned char>(t), static_cast<unsigned char>(u), 2)
                           .first == lowered_[1];
        } else {
            fits = lowered(static_cast<unsigned char>(t), 0, 1).first == lowered_[1];
        }
        if (fits)
            add(t);
    }
    if (found.size() > 2)
        return false;
    second[0] = found[0];
    second[1] = found.back();
    return true;
}

bool Pass::Utf8LoweredPrefixEquals(std::string_view field) const
{
    const std::size_t n = lowered_.size();
    char head[64];
    std::string longHead;
    char* h = head;
    if (n > sizeof head) {
        longHead.assign(field.substr(0, n));
        h = longHead.data();
    } else {
        std::memcpy(head, field.data(), n);
    }
    utf8::LowerInPlace(h, n);
    return std::memcmp(h, lowered_.data(), n) == 0;
}

void Pass::FindFirstBytes()
{
    const unsigned char want = static_cast<unsigned char>(lowered_[0]);
    const bool pair = text_.size() > 1; // a lone lead byte is compared as it is
    std::vector<char> found{text_[0]};
    for (unsigned b = 0x21; b < 256; ++b) {
        bool fits = false;
        if (pair &&
            (encoding_ == TextEncoding::Utf8 ? b >= 0xC0
                                             : cp932::IsLeadByte(static_cast<unsigned char>(b)))) {
            for (unsigned t = 0; t < 256 && !fits; ++t) {
                char code[2] = {static_cast<char>(b), static_cast<char>(t)};
                LowerInPlace(code, 2, encoding_);
                fits = static_cast<unsigned char>(code[0]) == want;
            }
        } else {
            char code = static_cast<char>(b);
            LowerInPlace(&code, 1, encoding_);
            fits = static_cast<unsigned char>(code) == want;
        }
        if (fits && static_cast<char>(b) != text_[0])
            found.push_back(static_cast<char>(b));
    }
    first_[0] = found[0];
    first_[1] = found.size() > 1 ? found[1] : found[0];
    anyFirst_ = found.size() > 2;
}

} // namespace glossik::detail
