/*
 * Parses the mapping text file once into two lookup tables and hands every caller the same
 * read-only copy. The first line that is neither blank nor a # comment fills the single-byte
 * table; each later one gives a lead byte in hex, then the characters of its trail bytes in order.
 * The checks are gtest expectations, so a missing or short file fails the test that loads it
 * first.
 */
#pragma once
// The committed reference mapping: every byte and byte pair of code page 932
// as Python's cp932 codec decodes it (tests/data/cp932-reference.txt).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace glossik::test {

struct Reference {
    std::array<char32_t, 256> single{}; // 0 for a lead byte
    std::map<unsigned, char32_t> pairs; // assigned pairs only
};

inline char32_t NextUtf8(const std::string& s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // For 0xE3 extra is 2, and 0x3F >> 2 keeps its low four bits.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return c;
}

inline const Reference& LoadReference()
{
    static const Reference ref = [] {
        Reference r;
        std::ifstream in(GLOSSIK_TEST_DATA_DIR "/cp932-reference.txt");
        EXPECT_TRUE(in) << "cannot read the reference mapping";
        std::string line;
        bool singlesRead = false;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (!singlesRead) {
                std::istringstream words(line);
                std::string word;
                for (unsigned b = 0; b < 256 && words >> word; ++b)
                    r.single[b] = word == "-" ? 0 : std::strtoul(word.c_str(), nullptr, 16);
                singlesRead = true;
                continue;
            }
            const unsigned lead = std::strtoul(line.substr(0, 2).c_str(), nullptr, 16);
            unsigned trail = 0x40;
            // Characters start after two hex digits and a separator. U+FFFD marks an unassigned
            // pair but still advances trail, so a full line holds 189 characters, 0x40 to 0xFC.
            for (std::size_t i = 3; i < line.size(); ++trail) {
                const char32_t c = NextUtf8(line, i);
                if (c != 0xFFFD)
                    r.pairs[lead << 8 | trail] = c;
            }
            EXPECT_EQ(trail, 0xFDu) << "short line for lead " << lead;
        }
        EXPECT_EQ(r.pairs.size(), 9604u);
        return r;
    }();
    return ref;
}

} // namespace glossik::test
