/*
 * Turns a comma-separated list of fold names into flags and back. Both directions read the same
 * table, whose order is also the order of the written list. Parsing is all or nothing: one unknown
 * name refuses the whole list.
 */
#include "glossik/TextFolds.h"

#include <array>
#include <utility>

namespace glossik {
namespace {

using Member = bool TextFolds::*;
constexpr std::array<std::pair<std::string_view, Member>, 5> kNames{{
    {"kana", &TextFolds::kana},
    {"width", &TextFolds::width},
    {"case", &TextFolds::letterCase},
    {"long", &TextFolds::longVowel},
    {"small", &TextFolds::small},
}};

} // namespace

std::optional<TextFolds> ParseFolds(std::string_view list)
{
    if (list.empty())
        return std::nullopt;
    TextFolds folds;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        bool known = false;
        if (name == "all") {
            for (const auto& [n, member] : kNames)
                folds.*member = true;
            known = true;
        }
        for (const auto& [n, member] : kNames)
            if (name == n) {
                folds.*member = true;
                known = true;
            }
        if (!known)
            return std::nullopt;
        if (comma == std::string_view::npos)
            return folds;
        // After "kana," the rest is empty, and an empty name matches nothing, so a trailing comma
        // refuses the list.
        list.remove_prefix(comma + 1);
    }
}

// With no fold set the result is empty, which ParseFolds refuses.
std::string FoldList(const TextFolds& folds)
{
    std::string list;
    for (const auto& [name, member] : kNames)
        if (folds.*member) {
            if (!list.empty())
                list += ',';
            list += name;
        }
    return list;
}

} // namespace glossik
