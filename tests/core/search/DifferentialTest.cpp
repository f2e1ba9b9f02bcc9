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

} // namespace
} // namespace glossik::test
