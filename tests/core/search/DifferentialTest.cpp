// The core against a deliberately plain model of the term file and both
// searches, on thousands of seeded random files full of awkward bytes. The
// model builds everything byte by byte with strings and linear scans, so that
// it is easy to check by eye; speed is the core's business.

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include "PipeFeed.h"
#include "formats/TermParser.h"
#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"
#include "source/StreamingLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik::test {
namespace {

// Under wine every file and pipe call is a round trip to its server: the
// Windows build checks fewer random files, on the same roads.
#if defined(_WIN32)
constexpr int kRounds = 20;
#else
constexpr int kRounds = 1;
#endif

struct Entry {
    std::string left;
    std::string right;
    bool operator==(const Entry&) const = default;
};

struct Hit {
    int32_t row;
    std::string left;
    std::string right;
    bool operator==(const Hit&) const = default;
};

struct Outcome {
    std::vector<Hit> hits;
    int32_t hitCount = 0;
    std::string finalText;
    bool operator==(const Outcome&) const = default;
};

namespace model {

bool IsLead(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == ' ';
}

// Where the characters of text start, read from the front; size() is not included.
std::vector<std::size_t> CharStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    }
    return starts;
}

std::vector<Entry> Load(const std::string& file)
{
    std::string text;
    for (char c : file) {
        if (c == '\x1A')
            break;
        if (c != '\r')
            text += c;
    }
    std::vector<std::string> fields;
    bool inField = false;
    for (char c : text) {
        if (IsSeparator(c)) {
            inField = false;
        } else {
            if (!inField)
                fields.emplace_back();
            fields.back() += c;
            inField = true;
        }
    }
    for (std::string& f : fields)
        f = f.substr(0, f.find('\0'));
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < fields.size(); i += 2)
        entries.push_back({fields[i], i + 1 < fields.size() ? fields[i + 1] : std::string()});
    for (Entry& e : entries)
        for (std::size_t start : CharStarts(e.right))
            if (e.right[start] == '_')
                e.right[start] = ' ';
    return entries;
}

// Double-byte capital -> small form, spelled out range by range.
const std::map<unsigned, unsigned>& SmallForms()
{
    static const std::map<unsigned, unsigned> table = [] {
        std::map<unsigned, unsigned> t;
        for (unsigned k = 0; k < 26; ++k)
            t[0x8260 + k] = 0x8281 + k; // full-width A-Z -> a-z
        for (unsigned k = 0; k < 24; ++k)
            t[0x839F + k] = 0x83BF + k; // Greek
        std::vector<unsigned> cyrillicSmall;
        for (unsigned c = 0x8470; c <= 0x8491; ++c)
            if (c != 0x847F)
                cyrillicSmall.push_back(c);
        for (unsigned k = 0; k < 33; ++k)
            t[0x8440 + k] = cyrillicSmall[k];
        return t;
    }();
    return table;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (std::size_t start : CharStarts(text)) {
        const auto b = static_cast<unsigned char>(text[start]);
        if (IsLead(text[start]) && start + 1 < text.size()) {
            const unsigned code = b << 8 | static_cast<unsigned char>(text[start + 1]);
            const auto small = SmallForms().find(code);
            if (small != SmallForms().end()) {
                out[start] = static_cast<char>(small->second >> 8);
                out[start + 1] = static_cast<char>(small->second & 0xFF);
            }
        } else if (b >= 'A' && b <= 'Z') {
            out[start] = static_cast<char>(b - 'A' + 'a');
        }
    }
    return out;
}

bool IsCharStart(const std::string& text, std::size_t pos)
{
    const std::vector<std::size_t> starts = CharStarts(text);
    return std::find(starts.begin(), starts.end(), pos) != starts.end();
}

bool ContainsAtBoundary(const std::string& field, const std::string& text)
{
    for (std::size_t at = field.find(text); at != std::string::npos; at = field.find(text, at + 1))
        if (IsCharStart(field, at))
            return true;
    return false;
}

// A character with more than one code is compared as one of them, the core's
// table telling which (the conversion tests check that table against the
// reference mapping): a text of whole characters holding one is compared
// with its fields in that form.
std::string Canonical(const std::string& text)
{
    std::string out = text;
    for (std::size_t start : CharStarts(text)) {
        if (IsLead(text[start]) && start + 1 < text.size())
            cp932::CanonicalInPlace(out.data() + start, 2);
    }
    return out;
}

bool HoldsTwin(const std::string& text)
{
    for (std::size_t start : CharStarts(text))
        if (IsLead(text[start]) && start + 1 < text.size() &&
            cp932::HoldsTwin(text.substr(start, 2)))
            return true;
    return false;
}

bool EndsInHalfACharacter(const std::string& text)
{
    const std::vector<std::size_t> starts = CharStarts(text);
    return !starts.empty() && IsLead(text[starts.back()]) && starts.back() + 1 == text.size();
}

bool MatchesBytes(const Entry& e, const std::string& text, bool prefix);

bool Matches(const Entry& e, const std::string& text, bool prefix)
{
    if (HoldsTwin(text) && !EndsInHalfACharacter(text))
        return MatchesBytes({Canonical(e.left), Canonical(e.right)}, Canonical(text), prefix);
    return MatchesBytes(e, text, prefix);
}

bool MatchesBytes(const Entry& e, const std::string& text, bool prefix)
{
    const std::size_t n = text.size();
    if (prefix)
        return (e.right.size() >= n && Lower(e.right.substr(0, n)) == Lower(text)) ||
               (e.left.size() >= n && e.left.substr(0, n) == text);
    return ContainsAtBoundary(e.right, text) || ContainsAtBoundary(e.left, text);
}

// How the fallback counts text[0, end): a byte each, but a line feed that
// is a character of its own (one the code page cannot hold) counts 2.
std::size_t Counted(const std::string& text, std::size_t end)
{
    std::size_t counted = end;
    for (std::size_t start : CharStarts(text))
        if (start < end && text[start] == '\n')
            ++counted;
    return counted;
}

// The longest run of whole characters at the front that counts at most limit.
std::string Cut(const std::string& text, std::size_t limit)
{
    std::size_t end = 0;
    std::vector<std::size_t> ends = CharStarts(text);
    ends.push_back(text.size());
    for (std::size_t e : ends)
        if (Counted(text, e) <= limit)
            end = e;
    return text.substr(0, end);
}

Outcome Search(const std::vector<Entry>& entries, const std::string& text, bool prefix)
{
    Outcome out;
    out.finalText = text;
    auto pass = [&] {
        if (out.finalText.empty())
            return;
        for (const Entry& e : entries)
            if (Matches(e, out.finalText, prefix))
                out.hits.push_back({static_cast<int32_t>(out.hits.size()), e.left, e.right});
    };
    pass();
    if (!prefix) {
        for (std::size_t limit : {6, 4}) {
            if (out.hits.empty() && Counted(out.finalText, out.finalText.size()) > limit) {
                out.finalText = Cut(out.finalText, limit);
                pass();
            }
        }
    }
    out.hitCount = static_cast<int32_t>(out.hits.size());
    return out;
}

} // namespace model

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

std::string Describe(const std::vector<Entry>& entries)
{
    std::ostringstream os;
    for (const Entry& e : entries)
        os << "  [" << Hex(e.left) << "] [" << Hex(e.right) << "]\n";
    return os.str();
}

std::string Describe(const Outcome& o)
{
    std::ostringstream os;
    os << "HitCount " << o.hitCount << ", SearchText [" << Hex(o.finalText) << "]\n";
    for (const Hit& h : o.hits)
        os << "  " << h.row << ": [" << Hex(h.left) << "] [" << Hex(h.right) << "]\n";
    return os.str();
}

// Random term files and search texts built from the bytes that matter: the
// separators, CR, Ctrl-Z, zero, underscore, double-byte characters whose trail
// byte looks like ASCII, the letters that lower-case (and their neighbours
// just outside the ranges), lone lead bytes, single-byte katakana.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::size_t Below(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    std::string Plain()
    {
        static const std::vector<std::string> plain = {"a", "b", "A", "B", "z",
                                                       "Z", "_", "_", "\\"};
        return Pick(plain);
    }

    std::string Piece()
    {
        static const std::vector<std::string> separators = {" ",  "\t", "\n",  "\r\n",
                                                            "\v", "\f", "  \t"};
        static const std::vector<std::string> lookalikeTrails = {
            "\x83\x5F", "\x81\x5F", "\xE0\x5F", "\x95\x5C", "\x83\x5C",
            "\x83\x41", "\x83\x61", "\x82\x41", "\x82\x61", "\xFC\x5F"};
        static const std::vector<unsigned> letters = {
            0x8260, 0x8261, 0x8279, 0x8281, 0x8282, 0x829A, 0x825F, 0x827A, // full-width
            0x839F, 0x83A0, 0x83B6, 0x83BF, 0x83C0, 0x83D6, 0x839E, 0x83B7, // Greek
            0x8440, 0x844E, 0x844F, 0x8450, 0x8460, 0x8470, 0x847E, 0x8480, // Cyrillic
            0x8481, 0x8491, 0x843F, 0x8461, 0x847F};
        static const std::vector<std::string> loneLeads = {"\x81", "\x82", "\x83", "\x84",
                                                           "\x9F", "\xE0", "\xFC"};
        static const std::vector<std::string> odd = {"\x80", "\xA0", "\xFD", "\xFF",
                                                     "\x7F", "\x01", "\x1F"};
        const std::size_t roll = Below(1000);
        if (roll < 150)
            return Pick(separators);
        if (roll < 190)
            return "\r";
        if (roll < 193)
            return "\x1A";
        if (roll < 215)
            return std::string(1, '\0');
        if (roll < 480)
            return Plain();
        if (roll < 590)
            return Pick(lookalikeTrails);
        if (roll < 750) {
            const unsigned code = Pick(letters);
            return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        }
        if (roll < 800)
            return std::string(1, static_cast<char>(0xA1 + Below(0xDF - 0xA1 + 1)));
        if (roll < 900)
            return Pick(loneLeads);
        if (roll < 930)
            return Pick(odd);
        if (roll < 965) {
            // Codes of characters stored under more than one: ≒ (JIS row 2,
            // NEC row 13), ∵ (and IBM), 髙 and ⅰ (NEC-selected, IBM), 神 (and
            // its compatibility ideograph, twice), ￢ (three).
            static const std::vector<std::string> twins = {
                "\x81\xE0", "\x87\x90", "\x81\xE6", "\x87\x9A", "\xFA\x5B",
                "\xEE\xE0", "\xFB\xFC", "\xEE\xEF", "\xFA\x40", "\x90\x5F",
                "\xEE\x62", "\xFB\x7E", "\x81\xCA", "\xEE\xF9", "\xFA\x54"};
            return Pick(twins);
        }
        // A random double-byte character from one of the lower-casing ranges.
        const unsigned base[] = {0x8260, 0x8281, 0x839F, 0x83BF, 0x8440, 0x8470};
        const unsigned code = base[Below(6)] + static_cast<unsigned>(Below(24));
        return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    }

    // Some files are mostly ASCII with few separators: long fields whose
    // rare double-byte characters stand among many single bytes.
    std::string File()
    {
        std::string file;
        const bool longFields = Below(3) == 0;
        const std::size_t pieces = Below(4) == 0 ? Below(8) : Below(longFields ? 120 : 60);
        for (std::size_t i = 0; i < pieces; ++i)
            file += longFields && Below(10) < 8 ? Plain() : Piece();
        return file;
    }

    // Padding of digit fields, which no generated text can match, so that
    // what follows straddles the streaming search's reads.
    std::string Filler(std::size_t size)
    {
        std::string filler;
        while (filler.size() + 4100 < size) {
            filler += std::string(1 + Below(4000), static_cast<char>('0' + Below(10)));
            filler += Below(2) ? " " : "\r\n";
        }
        filler += std::string(size - filler.size() - 1, '9') + "\n";
        return filler;
    }

    // A text of 0..10 bytes: random pieces, raw file bytes, or a piece of a
    // field (often its front, with the letter case flipped here and there),
    // sometimes lengthened with random pieces so that only a cut finds it.
    std::string Text(const std::string& file, const std::vector<Entry>& entries)
    {
        std::size_t length = 1 + Below(10);
        const std::size_t kind = Below(20);
        if (kind == 0)
            return {};
        if (kind < 6 || (kind >= 8 && entries.empty())) {
            std::string text;
            while (text.size() < length)
                text += Piece();
            return text.substr(0, length);
        }
        if (kind < 8)
            return file.empty() ? "a" : file.substr(Below(file.size()), length);
        const Entry& e = entries[Below(entries.size())];
        const std::string& field = Below(2) ? e.left : e.right;
        if (field.empty())
            return "a";
        const std::size_t start = Below(2) ? 0 : Below(field.size());
        std::string text = FlipCase(field.substr(start, length));
        if (kind >= 14) {
            length = 7 + Below(4);
            while (text.size() < length)
                text += Piece();
            text.resize(length);
        }
        return text;
    }

private:
    template <class T> const T& Pick(const std::vector<T>& from)
    {
        return from[Below(from.size())];
    }

    std::string FlipCase(std::string text)
    {
        for (std::size_t start : model::CharStarts(text)) {
            if (Below(2))
                continue;
            char& c = text[start];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            else if (model::IsLead(c) && start + 1 < text.size()) {
                const unsigned code = static_cast<unsigned char>(c) << 8 |
                                      static_cast<unsigned char>(text[start + 1]);
                for (const auto& [capital, small] : model::SmallForms()) {
                    if (small == code) {
                        c = static_cast<char>(capital >> 8);
                        text[start + 1] = static_cast<char>(capital & 0xFF);
                    }
                }
            }
        }
        return text;
    }

    std::mt19937 rng_;
};

std::vector<Entry> EntriesOf(const TermTable& table)
{
    std::vector<Entry> out;
    for (int32_t i = 0; i < table.EntryCount(); ++i)
        out.push_back({std::string(table.LeftFields(i)), std::string(table.RightFields(i))});
    return out;
}

template <class SearchFn> Outcome RunCore(const std::string& text, int32_t mode, SearchFn&& search)
{
    SearchState state{text, mode, -7};
    Outcome out;
    search(state, [&](int32_t row, std::string_view l, std::string_view r) {
        out.hits.push_back({row, std::string(l), std::string(r)});
    });
    out.hitCount = state.HitCount;
    out.finalText = state.SearchText;
    return out;
}

class DifferentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::temp_directory_path() /
                ("glossik-diff-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Checks one file: the load, then both modes for a few texts, through the
    // table and (when streamed) through the file and through a pipe. Returns false on the first
    // mismatch, having reported it.
    bool Check(Generator& gen, TermTable& table, const std::string& file, std::size_t fillerSize,
               bool streamed)
    {
        const std::vector<Entry> expected = model::Load(file);
        table.LoadTermBytes(file);
        const std::string where = "file (" + std::to_string(fillerSize) +
                                  " bytes of padding, then) [" + Hex(file.substr(fillerSize)) +
                                  "]\n";
        if (EntriesOf(table) != expected) {
            ADD_FAILURE() << "load differs for " << where << "core:\n"
                          << Describe(EntriesOf(table)) << "model:\n"
                          << Describe(expected);
            return false;
        }
        if (streamed)
            std::ofstream(path_, std::ios::binary) << file;
        const std::vector<Entry> tail = model::Load(file.substr(fillerSize));
        for (int t = 0; t < 4; ++t) {
            const std::string text = gen.Text(file.substr(fillerSize), tail);
            const int32_t prefixModes[] = {1, -1, 2, 0x7FFFFFFF};
            for (const int32_t mode : {0, prefixModes[gen.Below(4)]}) {
                const Outcome want = model::Search(expected, text, mode != 0);
                const Outcome viaTable = RunCore(text, mode, [&](SearchState& s, auto&& receive) {
                    SearchTerms(table, s, receive);
                });
                const std::string what = where + "text [" + Hex(text) + "] mode " +
                                         std::to_string(mode) + "\nmodel: " + Describe(want);
                if (viaTable != want) {
                    ADD_FAILURE() << "SearchTerms differs for " << what
                                  << "core: " << Describe(viaTable);
                    return false;
                }
                if (!streamed)
                    continue;
                const Outcome viaFile = RunCore(text, mode, [&](SearchState& s, auto&& receive) {
                    EXPECT_EQ(SearchTermFile(path_.string(), s, receive), LoadStatus::Loaded);
                });
                if (viaFile != want) {
                    ADD_FAILURE() << "SearchTermFile differs for " << what
                                  << "core: " << Describe(viaFile);
                    return false;
                }
                const Outcome viaPipe = RunCore(text, mode, [&](SearchState& s, auto&& receive) {
                    EXPECT_EQ(SearchPiped(file, s, receive), LoadStatus::Loaded);
                });
                if (viaPipe != want) {
                    ADD_FAILURE() << "SearchTermFile through a pipe differs for " << what
                                  << "core: " << Describe(viaPipe);
                    return false;
                }
            }
        }
        return true;
    }

    std::filesystem::path path_;
};

TEST_F(DifferentialTest, SmallFilesMatchTheModel)
{
    Generator gen(20240601);
    TermTable table; // one table throughout, as the window keeps one
    int failures = 0;
    for (int i = 0; i < 5000 / kRounds && failures < 3; ++i)
        if (!Check(gen, table, gen.File(), 0, i % 8 == 0))
            ++failures;
}

// With tiny reads and a tiny bound on what is held, nearly every entry waits
// for more bytes, is shrunk, or is judged as it streams by and read again
// when it is a hit: every road of the streaming search, file and pipe.
TEST_F(DifferentialTest, TinyReadsAndLongEntriesMatchTheModel)
{
    Generator gen(777);
    TermTable table;
    int failures = 0;
    const std::pair<std::size_t, std::size_t> limits[] = {{4, 7}, {0, 1}, {16, 5}, {9, 64}};
    for (int i = 0; i < 800 / kRounds && failures < 3; ++i) {
        const auto [longEntry, readSize] = limits[i % 4];
        detail::SetStreamingLimits(longEntry, readSize);
        if (!Check(gen, table, gen.File(), 0, true)) {
            ADD_FAILURE() << "with entries judged past " << longEntry << " bytes, reads of "
                          << readSize;
            ++failures;
        }
    }
    detail::SetStreamingLimits();
}

// Plain text (no zero or other control byte, CR only before a separator)
// takes the search's fast road, which looks for the text before cutting
// fields.
TEST_F(DifferentialTest, PlainFilesMatchTheModel)
{
    Generator gen(4242);
    TermTable table;
    int failures = 0;
    const std::vector<detail::InstructionSet> scans = detail::InstructionSetsHere();
    for (int i = 0; i < 3000 / kRounds && failures < 3; ++i) {
        // The files take turns through each scan of the index this machine
        // has, which the widest would otherwise stand in for.
        detail::UseInstructionSet(scans[static_cast<std::size_t>(i) % scans.size()]);
        std::string raw;
        for (const char c : gen.File()) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b >= 0x20 || (b >= 0x09 && b <= 0x0D))
                raw += c;
        }
        std::string file;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            const bool joiningCr =
                raw[k] == '\r' &&
                (k + 1 == raw.size() || static_cast<unsigned char>(raw[k + 1]) > 0x20);
            if (!joiningCr)
                file += raw[k];
        }
        if (!Check(gen, table, file, 0, i % 4 == 0 || i % 4 == 1))
            ++failures;
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

// The interesting bytes sit across a 128 KiB read boundary of the streaming
// search, and the fallback's texts are found only after it.
TEST_F(DifferentialTest, FilesAcrossStreamingReadsMatchTheModel)
{
    Generator gen(77);
    TermTable table;
    int failures = 0;
    for (int i = 0; i < 100 / kRounds && failures < 3; ++i) {
        const std::size_t fillerSize = 256 * 1024 - gen.Below(48);
        std::string file = gen.Filler(fillerSize);
        while (file.size() < fillerSize + 160)
            file += gen.Piece();
        if (!Check(gen, table, file, fillerSize, true))
            ++failures;
    }
}

// The same glossary in every encoding, its decision left for the text after
// a stretch of ASCII longer than any first look to make: each streamed road
// (the file, a pipe, a table searched before its text is read; a copy in a
// scratch file or in memory) against the table read whole in the encoding
// the glossary is known to be in, then searched. Same hits, each once, in
// order, and the same encoding and final text.
namespace encodings {

struct Char {
    const char* cp932;
    const char* utf8;
    char16_t unit;
};
// Characters that are one in every encoding: no twin codes, no other form.
constexpr Char kChars[] = {
    {"\x93\xFA", "\xE6\x97\xA5", u'\u65E5'}, {"\x96\x7B", "\xE6\x9C\xAC", u'\u672C'},
    {"\x82\xC9", "\xE3\x81\xAB", u'\u306B'}, {"\x83\x41", "\xE3\x82\xA2", u'\u30A2'},
    {"\x8C\x9F", "\xE6\xA4\x9C", u'\u691C'}, {"\x8D\xF5", "\xE7\xB4\xA2", u'\u7D22'},
    {"\x81\x5B", "\xE3\x83\xBC", u'\u30FC'}, {"\x95\x5C", "\xE8\xA1\xA8", u'\u8868'},
};

enum class Form { Cp932, Utf8, Utf8Mark, Utf16Le, Utf16Be, Utf8ThenCp932 };

// A glossary as units: an ASCII byte, or an index into kChars (256 + i).
using Units = std::vector<int>;

std::string Render(const Units& units, Form form)
{
    std::string out;
    if (form == Form::Utf8Mark)
        out = "\xEF\xBB\xBF";
    if (form == Form::Utf16Le)
        out = "\xFF\xFE";
    if (form == Form::Utf16Be)
        out = "\xFE\xFF";
    for (const int u : units) {
        const bool ascii = u < 256;
        if (form == Form::Utf16Le || form == Form::Utf16Be) {
            const char16_t unit = ascii ? static_cast<char16_t>(u) : kChars[u - 256].unit;
            const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
            out += form == Form::Utf16Le ? std::string{lo, hi} : std::string{hi, lo};
        } else if (ascii) {
            out += static_cast<char>(u);
        } else {
            out += form == Form::Cp932 ? kChars[u - 256].cp932 : kChars[u - 256].utf8;
        }
    }
    // UTF-8 to its last line, then one code page 932 character: code page 932.
    if (form == Form::Utf8ThenCp932)
        out += "\x93\xFA late\n";
    return out;
}

FileEncoding Known(Form form)
{
    switch (form) {
    case Form::Cp932:
    case Form::Utf8ThenCp932:
        return FileEncoding::Cp932;
    case Form::Utf8:
    case Form::Utf8Mark:
        return FileEncoding::Utf8;
    default:
        return FileEncoding::Utf16;
    }
}

// The search text in both encodings; the hook picks the one decided.
struct Text {
    std::string cp932, utf8;
};
void PutText(void* context, TextEncoding encoding, SearchState& state)
{
    const auto* text = static_cast<const Text*>(context);
    state.SearchText = encoding == TextEncoding::Utf8 ? text->utf8 : text->cp932;
}

struct Found {
    Outcome outcome;
    TextEncoding encoding = TextEncoding::Cp932;
    LoadStatus status = LoadStatus::Loaded;
    bool operator==(const Found&) const = default;
};

} // namespace encodings

TEST_F(DifferentialTest, EveryEncodingFromFilesAndPipesMatchesTheWholeRead)
{
    using namespace encodings;
    std::mt19937 rng(3030);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const savedTmp = std::getenv("TMPDIR");
    const std::string saved = savedTmp ? savedTmp : "";
    int failures = 0;
    for (int round = 0; round < 60 / kRounds && failures < 3; ++round) {
        // ASCII first, past the first 16 KiB (or past a read of the copy),
        // then entries of every kind of character.
        Units units;
        const std::size_t padding = std::vector<std::size_t>{0, 20000, 140000}[round % 3];
        while (units.size() < padding)
            for (const char c : "pad" + std::to_string(units.size()) + " filler_x\n")
                units.push_back(static_cast<unsigned char>(c));
        std::vector<Units> lefts;
        for (int e = 0; e < 40; ++e) {
            Units left;
            for (int k = 1 + below(4); k > 0; --k)
                left.push_back(below(3) == 0 ? 'a' + below(3) : 256 + below(8));
            lefts.push_back(left);
            units.insert(units.end(), left.begin(), left.end());
            units.push_back(below(2) ? ' ' : '\t');
            for (int k = 1 + below(5); k > 0; --k)
                units.push_back(below(2) ? "ab_x"[below(4)] : 256 + below(8));
            for (const char c : std::string(below(3) == 0 ? "\r\n" : "\n"))
                units.push_back(c);
        }
        const Units& from = lefts[static_cast<std::size_t>(below(40))];
        const Units chosen(from.begin(), from.begin() + 1 + below(static_cast<int>(from.size())));
        Text text;
        for (const int u : chosen) {
            text.cp932 += u < 256 ? std::string(1, static_cast<char>(u)) : kChars[u - 256].cp932;
            text.utf8 += u < 256 ? std::string(1, static_cast<char>(u)) : kChars[u - 256].utf8;
        }
        const SearchTextHook hook{&PutText, &text};
        // Without a place for a scratch file every other round: the copy in
        // memory (the Windows side takes its folder from elsewhere).
#if defined(_WIN32)
        const bool scratch = true;
#else
        const bool scratch = round % 2 == 0;
        ::setenv("TMPDIR", scratch ? saved.c_str() : "/nonexistent/glossik", 1);
#endif
        for (const Form form : {Form::Cp932, Form::Utf8, Form::Utf8Mark, Form::Utf16Le,
                                Form::Utf16Be, Form::Utf8ThenCp932}) {
            const std::string bytes = Render(units, form);
            std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
            for (const int32_t mode : {0, 1}) {
                auto run = [&](auto&& search) {
                    Found found;
                    SearchState state{"", mode, -7};
                    search(state, [&](int64_t row, std::string_view l, std::string_view r) {
                        found.outcome.hits.push_back(
                            {static_cast<int32_t>(row), std::string(l), std::string(r)});
                    });
                    found.outcome.hitCount = static_cast<int32_t>(state.HitCount);
                    found.outcome.finalText = state.SearchText;
                    found.encoding = state.Encoding;
                    return found;
                };
                TermTable whole;
                whole.LoadTermBytes(bytes, Known(form));
                const Found want = run([&](SearchState& state, auto&& receive) {
                    SearchTerms(whole, state, receive, hook);
                    state.Encoding = whole.Encoding();
                });
                const std::map<std::string, Found> got = {
                    {"the file", run([&](SearchState& state, auto&& receive) {
                         SearchTermFile(path_.string(), state, receive, HitDetail::Fields,
                                        FileEncoding::Detect, hook);
                     })},
                    {"a pipe", run([&](SearchState& state, auto&& receive) {
                         SearchPiped(bytes, state, receive, hook);
                     })},
                    {"a table not read yet", run([&](SearchState& state, auto&& receive) {
                         TermTable pending;
                         pending.LoadTermFile(path_.string());
                         SearchTerms(pending, state, receive, hook);
                     })},
                };
                for (const auto& [road, found] : got) {
                    if (found == want)
                        continue;
                    ADD_FAILURE() << road << " differs: form " << static_cast<int>(form) << ", "
                                  << padding << " bytes of padding, scratch " << scratch
                                  << ", text [" << Hex(text.utf8) << "] mode " << mode
                                  << "\nwhole: encoding " << static_cast<int>(want.encoding) << " "
                                  << Describe(want.outcome) << road << ": encoding "
                                  << static_cast<int>(found.encoding) << " "
                                  << Describe(found.outcome);
                    ++failures;
                }
                // UTF-8 read as code page 932 finds nothing of a UTF-8 text.
                EXPECT_TRUE(mode != 0 || form == Form::Utf8ThenCp932 || !want.outcome.hits.empty())
                    << "the chosen text is in the glossary";
            }
        }
    }
#if !defined(_WIN32)
    ::setenv("TMPDIR", saved.c_str(), 1);
    if (!savedTmp)
        ::unsetenv("TMPDIR");
#endif
}

} // namespace
} // namespace glossik::test
