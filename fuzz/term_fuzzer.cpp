// Fuzzes the term file load and both searches. Input: one byte for the mode
// (0 regular search first, anything else prefix search first with that byte,
// signed, as PrefixMode), one byte L, L bytes of search text, then the term
// file. Every outcome is re-checked by a small checker of its own that shares
// nothing with the core, and the streaming search must agree with the table;
// both read the file as code page 932, which is what the checker knows.

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using glossik::SearchState;
using glossik::TermTable;

void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool IsLead(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::size_t CharLength(std::string_view s, std::size_t i)
{
    return IsLead(s[i]) && i + 1 < s.size() ? 2 : 1;
}

bool IsBoundary(std::string_view s, std::size_t pos)
{
    std::size_t i = 0;
    while (i < pos)
        i += CharLength(s, i);
    return i == pos;
}

bool IsSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == ' ';
}

struct Pair {
    std::string left, right;
};

// The fields of the file after the text-mode rules, paired, with zero bytes
// ending their text and the second fields' underscores made blanks.
std::vector<Pair> Load(std::string_view file)
{
    std::vector<std::string> fields;
    bool inField = false;
    for (char c : file.substr(0, file.find('\x1A'))) {
        if (c == '\r')
            continue;
        if (IsSeparator(c)) {
            inField = false;
            continue;
        }
        if (!inField)
            fields.emplace_back();
        inField = true;
        fields.back() += c;
    }
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        Pair p{fields[i], i + 1 < fields.size() ? fields[i + 1] : ""};
        p.left.resize(p.left.find('\0') == std::string::npos ? p.left.size() : p.left.find('\0'));
        p.right.resize(p.right.find('\0') == std::string::npos ? p.right.size()
                                                               : p.right.find('\0'));
        for (std::size_t j = 0; j < p.right.size(); j += CharLength(p.right, j))
            if (p.right[j] == '_')
                p.right[j] = ' ';
        pairs.push_back(std::move(p));
    }
    return pairs;
}

unsigned LowerCode(unsigned code)
{
    if (code >= 0x8260 && code <= 0x8279)
        return code + 0x21;
    if (code >= 0x839F && code <= 0x83B6)
        return code + 0x20;
    if (code >= 0x8440 && code <= 0x8460) {
        const unsigned small = code - 0x8440 + 0x8470;
        return small >= 0x847F ? small + 1 : small;
    }
    return code;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (CharLength(s, i) == 2) {
            const unsigned code = LowerCode(static_cast<unsigned char>(s[i]) << 8 |
                                            static_cast<unsigned char>(s[i + 1]));
            out[i] = static_cast<char>(code >> 8);
            out[i + 1] = static_cast<char>(code & 0xFF);
        } else if (s[i] >= 'A' && s[i] <= 'Z') {
            out[i] = static_cast<char>(s[i] + 32);
        }
    }
    return out;
}

bool Contains(std::string_view field, std::string_view text)
{
    for (std::size_t at = field.find(text); at != std::string_view::npos;
         at = field.find(text, at + 1))
        if (IsBoundary(field, at))
            return true;
    return false;
}

// A character stored under several codes is compared in one of them, the
// core's per-character table telling which (the conversion tests check that
// table against a reference mapping); only a text of whole characters that
// holds one is compared so.
std::string Canonical(std::string_view s)
{
    std::string out(s);
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (CharLength(s, i) == 2)
            glossik::cp932::CanonicalInPlace(out.data() + i, 2);
    return out;
}

bool HoldsTwin(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        if (CharLength(text, i) == 2 && glossik::cp932::HoldsTwin(text.substr(i, 2)))
            return true;
    return false;
}

// A text cut inside a character (the fallback cuts bytes) is matched by its
// bytes, as it stands.
bool EndsInHalfACharacter(std::string_view text)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        last = i;
    return !text.empty() && IsLead(text[last]) && last + 1 == text.size();
}

bool MatchesBytes(std::string_view left, std::string_view right, const std::string& text,
                  bool prefix);

bool Matches(std::string_view left, std::string_view right, const std::string& text, bool prefix)
{
    if (HoldsTwin(text) && !EndsInHalfACharacter(text))
        return MatchesBytes(Canonical(left), Canonical(right), Canonical(text), prefix);
    return MatchesBytes(left, right, text, prefix);
}

bool MatchesBytes(std::string_view left, std::string_view right, const std::string& text,
                  bool prefix)
{
    if (text.empty())
        return false;
    if (!prefix)
        return Contains(right, text) || Contains(left, text);
    const std::size_t n = text.size();
    return (right.size() >= n && Lower(right.substr(0, n)) == Lower(text)) ||
           left.substr(0, n) == text;
}

// The fallback's count: a byte each, but a line feed, which stands for a
// typed character the code page cannot hold, counts 2.
std::size_t Counted(std::string_view text, std::size_t at)
{
    return text[at] == '\n' ? 2 : CharLength(text, at);
}

std::size_t CountedLength(const std::string& text)
{
    std::size_t counted = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        counted += Counted(text, i);
    return counted;
}

std::string Cut(const std::string& text, std::size_t limit)
{
    std::size_t end = 0, counted = 0;
    while (end < text.size() && counted + Counted(text, end) <= limit) {
        counted += Counted(text, end);
        end += CharLength(text, end);
    }
    return text.substr(0, end);
}

struct Hit {
    int32_t row;
    const char* leftAt; // where the first field was handed over
    std::string left, right;
};

std::vector<Hit> Search(const TermTable& table, SearchState& state)
{
    std::vector<Hit> hits;
    glossik::SearchTerms(table, state, [&](int32_t row, std::string_view l, std::string_view r) {
        hits.push_back({row, l.data(), std::string(l), std::string(r)});
    });
    return hits;
}

// Which entries the text matches, by the checker's reading.
std::vector<int32_t> Expected(const TermTable& table, const std::string& text, bool prefix)
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < table.EntryCount(); ++i)
        if (Matches(table.LeftFields(i), table.RightFields(i), text, prefix))
            rows.push_back(i);
    return rows;
}

void CheckSearch(const TermTable& table, const std::string& text, int32_t mode,
                 const char* streamPath)
{
    const bool prefix = mode != 0;
    SearchState state{text, mode, -1};
    const std::vector<Hit> hits = Search(table, state);
    Require(state.HitCount == static_cast<int32_t>(hits.size()));

    // The text the search must end with, and the entries it finds.
    std::string final = text;
    std::vector<int32_t> want = Expected(table, final, prefix);
    for (std::size_t limit : {6, 4}) {
        if (!prefix && want.empty() && CountedLength(final) > limit) {
            final = Cut(final, limit);
            Require(!final.empty() && text.compare(0, final.size(), final) == 0);
            want = Expected(table, final, prefix);
        }
    }
    Require(state.SearchText == final);
    Require(hits.size() == want.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        Require(hits[i].row == static_cast<int32_t>(i));
        // The table's own first field, so in file order; the second as the
        // table shows it (a hit's blanks may come from a copy).
        Require(hits[i].leftAt == table.LeftFields(want[i]).data() &&
                hits[i].left == table.LeftFields(want[i]));
        Require(hits[i].right == table.RightFields(want[i]));
    }

    if (!streamPath)
        return;
    SearchState streamed{text, mode, 5};
    std::size_t next = 0;
    Require(glossik::SearchTermFile(
                streamPath, streamed,
                [&](int32_t row, std::string_view l, std::string_view r) {
                    Require(next < hits.size() && row == hits[next].row && l == hits[next].left &&
                            r == hits[next].right);
                    ++next;
                },
                glossik::HitDetail::Fields,
                glossik::FileEncoding::Cp932) == glossik::LoadStatus::Loaded);
    Require(next == hits.size() && streamed.HitCount == state.HitCount &&
            streamed.SearchText == state.SearchText);
}

std::string gStreamPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory-backed when there is such a folder: the file is rewritten often.
    for (const char* folder : {"/dev/shm", "/tmp"}) {
        std::string name = std::string(folder) + "/glossik-fuzz-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
            gStreamPath = name;
            std::atexit([] { std::remove(gStreamPath.c_str()); });
            return 0;
        }
    }
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto primary = static_cast<int32_t>(static_cast<std::int8_t>(data[0]));
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string text(rest.substr(0, data[1]));
    const std::string_view file = rest.substr(text.size());

    static TermTable table; // kept across inputs, as the window keeps one
    table.LoadTermBytes(file);
    const std::vector<Pair> pairs = Load(file);
    Require(table.EntryCount() == static_cast<int32_t>(pairs.size()));
    for (int32_t i = 0; i < table.EntryCount(); ++i)
        Require(table.LeftFields(i) == pairs[i].left && table.RightFields(i) == pairs[i].right);

    // The streaming search allocates a large read buffer per call, which the
    // sanitizers make ten times dearer than the rest of a run: it is compared
    // for one input in eight, chosen by a hash so that a crash reproduces,
    // and only for files small enough to write quickly.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const char* streamPath = nullptr;
    if (hash % 8 == 0 && file.size() < 64 * 1024) {
        std::FILE* f = std::fopen(gStreamPath.c_str(), "wb");
        Require(f != nullptr);
        Require(std::fwrite(file.data(), 1, file.size(), f) == file.size());
        std::fclose(f);
        streamPath = gStreamPath.c_str();
    }
    CheckSearch(table, text, primary, streamPath);
    CheckSearch(table, text, primary != 0 ? 0 : 1, streamPath);
    return 0;
}
