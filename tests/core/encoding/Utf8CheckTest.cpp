// The UTF-8 check, vector and portable, against a decoder written from the
// table of well-formed byte sequences: every lead and second-byte range
// boundary at every place in a block, one wrong byte at every place in mixed
// text, and the stream cut between two pieces at every byte. The state is
// compared after every piece, so a piece that ends inside a character and
// pieces after a wrong byte are checked too.

#include "encoding/Utf8Check.h"
#include "encoding/Utf8Blocks.h"
#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::test {
namespace {

struct State {
    bool valid;
    bool whole;
    bool multibyte;
    bool operator==(const State&) const = default;
};

std::string Hex(std::string_view bytes)
{
    std::string out;
    char buffer[4];
    for (char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out;
}

std::string Describe(const State& s)
{
    return std::string(s.valid ? "valid" : "wrong") + (s.whole ? ", whole" : "") +
           (s.multibyte ? ", multibyte" : "");
}

// The well-formed sequences: a lead range and the ranges of the bytes after it.
struct Form {
    unsigned char leadLow, leadHigh;
    int more;
    unsigned char low[3], high[3];
};
constexpr Form kForms[] = {
    {0xC2, 0xDF, 1, {0x80}, {0xBF}},
    {0xE0, 0xE0, 2, {0xA0, 0x80}, {0xBF, 0xBF}},
    {0xE1, 0xEC, 2, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xED, 0xED, 2, {0x80, 0x80}, {0x9F, 0xBF}},
    {0xEE, 0xEF, 2, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xF0, 0xF0, 3, {0x90, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF1, 0xF3, 3, {0x80, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF4, 0xF4, 3, {0x80, 0x80, 0x80}, {0x8F, 0xBF, 0xBF}},
};

// What the check must say after these bytes: valid unless a byte breaks
// the table, whole unless the end cuts a character, and multibyte once a
// byte of 0x80 or above was met, up to and including the first wrong one.
State Reference(std::string_view s)
{
    bool multibyte = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        multibyte = true;
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (b >= f.leadLow && b <= f.leadHigh)
                form = &f;
        if (!form)
            return {false, false, true};
        for (int k = 0; k < form->more; ++k) {
            if (i + 1 + k == s.size())
                return {true, false, true};
            const auto c = static_cast<unsigned char>(s[i + 1 + k]);
            if (c < form->low[k] || c > form->high[k])
                return {false, false, true};
        }
        i += 1 + static_cast<std::size_t>(form->more);
    }
    return {true, true, multibyte};
}

// Feeds the pieces ending at ends, by both paths, and compares the state
// after each with the decoder's for all bytes so far.
testing::AssertionResult Matches(std::string_view bytes, const std::vector<std::size_t>& ends)
{
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        detail::Utf8Check check;
        std::size_t from = 0;
        for (std::size_t end : ends) {
            // A buffer of its own, so that the sanitizers see a read past it.
            const std::vector<char> piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(end));
            check.Feed(piece.data(), piece.size());
            from = end;
            const State got{check.Valid(), check.ValidWhole(), check.Multibyte()};
            const State want = Reference(bytes.substr(0, end));
            if (got != want) {
                detail::UseInstructionSet(detail::InstructionSet::Widest);
                return testing::AssertionFailure()
                       << "check " << static_cast<int>(scan) << " after " << end << " of "
                       << bytes.size() << " bytes: " << Describe(got) << ", not " << Describe(want)
                       << "; bytes " << Hex(bytes);
            }
        }
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
    return testing::AssertionSuccess();
}

testing::AssertionResult MatchesWhole(std::string_view bytes)
{
    return Matches(bytes, {bytes.size()});
}

// In one piece, then cut at every byte into two.
testing::AssertionResult MatchesAtEveryCut(std::string_view bytes)
{
    auto result = MatchesWhole(bytes);
    for (std::size_t cut = 0; result && cut <= bytes.size(); ++cut)
        result = Matches(bytes, {cut, bytes.size()});
    return result;
}

// In pieces of one size: shorter than a block, a block and a bit, ...
testing::AssertionResult MatchesInPieces(std::string_view bytes)
{
    auto result = testing::AssertionSuccess();
    for (std::size_t piece : {1, 2, 3, 5, 31, 63, 64, 65, 66, 67, 68, 100, 129}) {
        std::vector<std::size_t> ends;
        for (std::size_t end = piece; end < bytes.size(); end += piece)
            ends.push_back(end);
        ends.push_back(bytes.size());
        if (!(result = Matches(bytes, ends)))
            break;
    }
    return result;
}

// ASCII, a two-byte letter, kana, kanji and an emoji: text around the
// cases, which sends the vector check's blocks through its tables or past
// them.
const std::string kFillers[] = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2",
                                "\xF0\x9F\x98\x80"};

struct Sequence {
    const char* name;
    std::string bytes;
    bool valid; // followed by ASCII
};

// At the edges of every range a lead and the byte after it may take.
const std::vector<Sequence>& Sequences()
{
    static const std::vector<Sequence> sequences = {
        {"zero", std::string(1, '\0'), true},
        {"7F", "\x7F", true},
        {"lone 80", "\x80", false},
        {"lone BF", "\xBF", false},
        {"two continuations", "\x80\xBF", false},
        {"C0 80 overlong", "\xC0\x80", false},
        {"C1 BF overlong", "\xC1\xBF", false},
        {"C2 80", "\xC2\x80", true},
        {"C2 7F", "\xC2\x7F", false},
        {"C2 C0", "\xC2\xC0", false},
        {"DF BF", "\xDF\xBF", true},
        {"DF then ASCII", "\xDF", false},
        {"C2 80 80", "\xC2\x80\x80", false},
        {"E0 80 80 overlong", "\xE0\x80\x80", false},
        {"E0 9F BF overlong", "\xE0\x9F\xBF", false},
        {"E0 A0 80", "\xE0\xA0\x80", true},
        {"E1 80 80", "\xE1\x80\x80", true},
        {"EC BF BF", "\xEC\xBF\xBF", true},
        {"ED 80 80", "\xED\x80\x80", true},
        {"ED 9F BF", "\xED\x9F\xBF", true},
        {"ED A0 80 surrogate", "\xED\xA0\x80", false},
        {"ED BF BF surrogate", "\xED\xBF\xBF", false},
        {"EE 80 80", "\xEE\x80\x80", true},
        {"EF BF BF", "\xEF\xBF\xBF", true},
        {"EF BF C0", "\xEF\xBF\xC0", false},
        {"E3 41 81", "\xE3\x41\x81", false},
        {"E3 81 then ASCII", "\xE3\x81", false},
        {"E3 81 E3", "\xE3\x81\xE3\x81\x82", false},
        {"E3 81 82 80", "\xE3\x81\x82\x80", false},
        {"F0 80 80 80 overlong", "\xF0\x80\x80\x80", false},
        {"F0 8F BF BF overlong", "\xF0\x8F\xBF\xBF", false},
        {"F0 90 80 80", "\xF0\x90\x80\x80", true},
        {"F1 80 80 80", "\xF1\x80\x80\x80", true},
        {"F3 BF BF BF", "\xF3\xBF\xBF\xBF", true},
        {"F4 80 80 80", "\xF4\x80\x80\x80", true},
        {"F4 8F BF BF", "\xF4\x8F\xBF\xBF", true},
        {"F4 90 80 80 too large", "\xF4\x90\x80\x80", false},
        {"F4 BF BF BF too large", "\xF4\xBF\xBF\xBF", false},
        {"F5 80 80 80", "\xF5\x80\x80\x80", false},
        {"F7 BF BF BF", "\xF7\xBF\xBF\xBF", false},
        {"F8 88 80 80 80", "\xF8\x88\x80\x80\x80", false},
        {"FC 84 80 80 80 80", "\xFC\x84\x80\x80\x80\x80", false},
        {"FE", "\xFE", false},
        {"FF", "\xFF", false},
        {"F0 90 80 then ASCII", "\xF0\x90\x80", false},
        {"F0 9F 98 80 80", "\xF0\x9F\x98\x80\x80", false},
        {"F0 9F 41 80", "\xF0\x9F\x41\x80", false},
    };
    return sequences;
}

TEST(Utf8Check, TheDecoderKnowsTheTable)
{
    for (const Sequence& s : Sequences())
        EXPECT_EQ(Reference(s.bytes + "a").valid, s.valid) << s.name;
    EXPECT_FALSE(Reference(std::string(100, 'a')).multibyte);
    EXPECT_EQ(Reference("\xE3\x81"), (State{true, false, true}));
    EXPECT_EQ(Reference("\xF0"), (State{true, false, true}));
    EXPECT_EQ(Reference(""), (State{true, true, false}));
}

// Each case at every place of the first blocks, in text of each kind, then
// at the very end, where a valid case cut short is valid but not whole.
TEST(Utf8Check, EveryBoundaryAtEveryPlace)
{
    int failures = 0;
    for (const Sequence& s : Sequences()) {
        for (const std::string& filler : kFillers) {
            const std::size_t units = 70 / filler.size() + 1;
            for (std::size_t before = 0; before <= units && failures < 5; ++before) {
                std::string head;
                for (std::size_t k = 0; k < before; ++k)
                    head += filler;
                std::string text = head + s.bytes;
                while (text.size() < head.size() + 140)
                    text += filler;
                if (!MatchesWhole(text)) {
                    ADD_FAILURE() << s.name << " after " << head.size() << " bytes of "
                                  << Hex(filler) << ": " << MatchesWhole(text).message();
                    ++failures;
                }
                for (std::size_t cut = 1; cut <= s.bytes.size() && failures < 5; ++cut) {
                    const std::string end = head + s.bytes.substr(0, cut);
                    if (!MatchesWhole(end)) {
                        ADD_FAILURE() << s.name << " cut to " << cut << " at the end after "
                                      << head.size() << " bytes: " << MatchesWhole(end).message();
                        ++failures;
                    }
                }
            }
        }
    }
}

// Each case across a block's end, the stream cut at every byte and fed in
// pieces of every size around a block's.
TEST(Utf8Check, EveryBoundaryAtEveryCut)
{
    for (const Sequence& s : Sequences()) {
        for (std::size_t before : {61, 62, 63, 64, 127}) {
            std::string text(before, 'a');
            text += s.bytes;
            text += "\xE3\x81\x82 b";
            text.append(70, 'c');
            EXPECT_TRUE(MatchesAtEveryCut(text)) << s.name << " after " << before;
            EXPECT_TRUE(MatchesInPieces(text)) << s.name << " after " << before;
        }
    }
}

// Each instruction set's check gives the reference decoder's state, for
// each case at each place of a chunk long enough for the vector blocks, also
// after a piece that left a character open.
TEST(Utf8Check, EveryInstructionSetChecksAsTheReference)
{
    for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
        detail::UseInstructionSet(scan);
        for (const Sequence& s : Sequences()) {
            for (std::size_t at : {0, 1, 61, 62, 63, 64, 65, 127, 128, 190, 250}) {
                for (const bool open : {false, true}) {
                    const std::string before = open ? "\xE3\x81" : "";
                    std::string chunk = (open ? "\x82" : "") + std::string(at, 'a') + s.bytes;
                    while (chunk.size() < 300)
                        chunk += " ab\xE3\x81\x82"
                                 "c";
                    detail::Utf8Check check;
                    check.Feed(before.data(), before.size());
                    check.Feed(chunk.data(), chunk.size());
                    const State got{check.Valid(), check.ValidWhole(), check.Multibyte()};
                    EXPECT_EQ(got, Reference(before + chunk))
                        << s.name << " at " << at << (open ? " after an open character" : "")
                        << ", instruction set " << static_cast<int>(scan);
                }
            }
        }
    }
    detail::UseInstructionSet(detail::InstructionSet::Widest);
}

#if defined(GLOSSIK_X86_KERNELS)
// The block check on its own, as a caller's loop would run it: the whole
// stream in steps of blocks, then Finish.
__attribute__((target("avx2"))) bool BlocksFinish(std::string_view s, int group, bool& high)
{
    detail::avx2::Utf8Blocks blocks;
    blocks.Start();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size(); i += 64 * static_cast<std::size_t>(group)) {
        if (group == 4)
            blocks.Step<4>(p + i);
        else
            blocks.Step<1>(p + i);
    }
    high = blocks.high;
    return blocks.Finish();
}

// 256 bytes: filler, then ASCII, with bytes ending at end, then ASCII.
std::string Around(const std::string& filler, std::string_view bytes, std::size_t end)
{
    std::string text;
    while (text.size() + bytes.size() + filler.size() <= end)
        text += filler;
    text.append(end - bytes.size() - text.size(), 'a');
    text += bytes;
    text.append(256 - text.size(), 'a');
    return text;
}

// Each case ending at, or just before, a block's end or the stream's, and
// each cut short at the stream's end: Finish is right only when no byte is
// wrong and no character is left open.
TEST(Utf8Check, BlocksFinishAtTheStreamsEnd)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    for (const Sequence& s : Sequences()) {
        for (const std::string& filler : kFillers) {
            std::vector<std::string> texts;
            for (std::size_t end : {256, 255, 254, 253, 200, 193, 192, 191, 65, 64, 63, 32, 31})
                texts.push_back(Around(filler, s.bytes, end));
            for (std::size_t cut = 1; cut < s.bytes.size(); ++cut)
                texts.push_back(Around(filler, std::string_view(s.bytes).substr(0, cut), 256));
            for (const std::string& text : texts) {
                const State want = Reference(text);
                for (int group : {1, 4}) {
                    bool high = false;
                    EXPECT_EQ(BlocksFinish(text, group, high), want.whole)
                        << s.name << ", steps of " << group << " blocks: " << Hex(text);
                    if (want.whole) {
                        EXPECT_EQ(high, want.multibyte) << s.name << ": " << Hex(text);
                    }
                }
            }
        }
    }
}
#endif

std::string Mix(std::mt19937& rng, std::size_t size)
{
    // Mostly ASCII with runs of Japanese, as a glossary is, or mostly
    // Japanese.
    static const std::string pieces[] = {"to ",
                                         "word\t",
                                         "\n",
                                         "\xE3\x81\x82\xE3\x81\x84",
                                         "\xE3\x82\xAB\xE3\x83\x8A",
                                         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                         "\xEF\xBD\xB1",
                                         "\xC3\xA9",
                                         "\xF0\x9F\x98\x80",
                                         "\xF0\xA0\x80\x8B",
                                         "\xF4\x8F\xBF\xBF"};
    std::string out;
    const bool japanese = rng() % 2 == 0;
    while (out.size() < size) {
        const std::size_t k = rng() % std::size(pieces);
        if (!japanese && k >= 3 && rng() % 3 != 0)
            out += "abcdefghijklmnopqrstuvwxyz  "[rng() % 28];
        else
            out += pieces[k];
    }
    return out;
}

// Mixed text, with no wrong byte and then with one wrong byte at every
// place, cut at a place of its own.
TEST(Utf8Check, MixedTextWithOneWrongByteAnywhere)
{
    std::mt19937 rng(1015);
    const unsigned char wrong[] = {0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xE0,
                                   0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0x41, 0x0A, 0x00};
    int failures = 0;
    for (int round = 0; round < 24 && failures < 5; ++round) {
        const std::string text = Mix(rng, 150 + rng() % 200);
        if (!MatchesAtEveryCut(text) || !MatchesInPieces(text)) {
            ADD_FAILURE() << "mixed text " << round << ": " << Hex(text);
            ++failures;
        }
        for (std::size_t at = 0; at < text.size() && failures < 5; ++at) {
            std::string broken = text;
            broken[at] = static_cast<char>(wrong[rng() % std::size(wrong)]);
            const std::size_t cut = rng() % (broken.size() + 1);
            auto result = MatchesWhole(broken);
            if (result)
                result = Matches(broken, {cut, broken.size()});
            if (!result) {
                ADD_FAILURE() << "byte " << at << " changed, cut at " << cut << ": "
                              << result.message();
                ++failures;
            }
        }
    }
}

// Long streams in large pieces, as a file is read: right to the end, or
// wrong at one byte far in, and all ASCII is not multibyte.
TEST(Utf8Check, LongStreams)
{
    std::mt19937 rng(7);
    std::string text;
    while (text.size() < (1 << 18))
        text += Mix(rng, 1000);
    std::vector<std::size_t> ends;
    for (std::size_t end = 65536 + 1; end < text.size(); end += 65536 + 1)
        ends.push_back(end);
    ends.push_back(text.size());
    EXPECT_TRUE(Matches(text, ends));
    for (std::size_t at : {std::size_t{100000}, text.size() - 1}) {
        std::string broken = text;
        broken[at] = '\xFF';
        EXPECT_TRUE(Matches(broken, ends)) << "wrong at " << at;
    }
    const std::string ascii(200000, 'x');
    EXPECT_TRUE(Matches(ascii, {65536, 200000}));
    EXPECT_TRUE(Matches(ascii + "\xE3\x81", {65536, 200002}));
}

} // namespace
} // namespace glossik::test
