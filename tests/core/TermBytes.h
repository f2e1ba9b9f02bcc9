#pragma once
// Code page 932 byte sequences that the tests spell out, and a way to see a
// table's entries as plain pairs.

#include "glossik/TermSearch.h"

#include <string>
#include <utility>
#include <vector>

namespace glossik::test {

// String-literal concatenation keeps a hex escape from swallowing the next letter.
#define GLOSSIK_DA "\x83\x5F"  // katakana DA: trail byte is "_"
#define GLOSSIK_DI "\x83\x61"  // katakana DI: trail byte is "a"
#define GLOSSIK_A "\x83\x41"   // katakana A: trail byte is "A"
#define GLOSSIK_HYO "\x95\x5C" // kanji HYO: trail byte is "\"
#define GLOSSIK_FW_BLANK "\x81\x40"
#define GLOSSIK_FW_U "\x82\x74" // full-width U, S, B and their small forms
#define GLOSSIK_FW_S "\x82\x72"
#define GLOSSIK_FW_B "\x82\x61"
#define GLOSSIK_FW_u "\x82\x95"
#define GLOSSIK_FW_s "\x82\x93"
#define GLOSSIK_FW_b "\x82\x82"
#define GLOSSIK_NIHON "\x93\xfa\x96\x7b" // 日本
#define GLOSSIK_GO "\x8c\xea"            // 語

// A literal's bytes, zero bytes included.
template <std::size_t N> std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline Pairs EntriesOf(const TermTable& table)
{
    Pairs out;
    for (int32_t i = 0; i < table.EntryCount(); ++i)
        out.emplace_back(table.LeftFields(i), table.RightFields(i));
    return out;
}

} // namespace glossik::test
