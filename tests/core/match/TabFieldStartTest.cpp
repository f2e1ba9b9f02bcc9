// The places where a prefix search on a tab-separated file reads a line:
// each kernel must find the same first place as the plain rule, whatever
// the alignment and wherever a run of blanks crosses a vector's edge.

#include "index/CpuFeatures.h"
#include "match/IndexedScan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace glossik::detail {
namespace {

bool AtMostBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// After a tab or a line feed, or after two bytes of 0x20 or below; at the
// start, or after one such byte at the start.
// With second set, the byte after the place, before end, must be one of the
// two too.
std::size_t Reference(const char* d, std::size_t from, std::size_t end, char a, char b,
                      const char* second = nullptr)
{
    for (std::size_t p = from; p < end; ++p) {
        if (d[p] != a && d[p] != b)
            continue;
        if (second && (p + 1 >= end || (d[p + 1] != second[0] && d[p + 1] != second[1])))
            continue;
        if (p == 0 || d[p - 1] == '\t' || d[p - 1] == '\n' ||
            (AtMostBlank(d[p - 1]) && (p == 1 || AtMostBlank(d[p - 2]))))
            return p;
    }
    return end;
}

TEST(TabFieldStart, EveryKernelFindsWhatTheRuleFinds)
{
    // Separators, blanks, other control bytes, the letters looked for, and
    // bytes above 0x7F, which no unsigned test may take for a blank.
    const std::vector<char> alphabet = {'\t',   '\n',   ' ',    '\r',   '\v',   '\f',
                                        '\0',   '\x1F', '\x1A', 'a',    'A',    'x',
                                        '\x21', '\x80', '\x93', '\xA0', '\xE3', '\xFF'};
    std::mt19937 random(21);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    constexpr std::size_t kSize = 200;
    std::vector<char> bytes(kSize + 64);
    for (const InstructionSet set : InstructionSetsHere()) {
        UseInstructionSet(set);
        for (std::size_t round = 0; round < 40; ++round) {
            for (char& c : bytes)
                c = alphabet[pick(random)];
            // Every alignment of the start, so that each byte falls at each
            // place of a 16, 32 and 64-byte step.
            for (std::size_t shift = 0; shift < 64; ++shift) {
                const char* d = bytes.data() + shift;
                for (std::size_t from = 0; from <= kSize; ++from) {
                    ASSERT_EQ(NextTabFieldStart(d, from, kSize, 'a', 'A'),
                              Reference(d, from, kSize, 'a', 'A'))
                        << "round " << round << " shift " << shift << " from " << from;
                    // A text's second byte too: one byte, then two, one of
                    // them a blank, which must not be taken for a field start.
                    const char one[2] = {'x', 'x'}, two[2] = {'A', ' '};
                    for (const char* second : {one, two})
                        ASSERT_EQ(NextTabFieldStart(d, from, kSize, 'a', 'A', second[0], second[1]),
                                  Reference(d, from, kSize, 'a', 'A', second))
                            << "round " << round << " shift " << shift << " from " << from
                            << " second " << second[0] << second[1];
                }
            }
        }
    }
    UseInstructionSet(InstructionSet::Widest);
}

} // namespace
} // namespace glossik::detail
