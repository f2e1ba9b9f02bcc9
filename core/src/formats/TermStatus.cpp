#include "glossik/TermStatus.h"

#include <array>
#include <cstddef>

namespace glossik {
namespace {

struct Known {
    TermStatus status;
    std::string_view value; // what a TBX value holds, lower case
    std::string_view word;
};

// The words are those Japanese style guides and JIS terminology use:
// 使用禁止 for a term never to be written, 非推奨 for deprecated, 廃止 for
// one no longer in use, 置換済み for one another term has replaced.
constexpr std::array<Known, 4> kKnown{{
    {TermStatus::Forbidden, "forbidden", "使用禁止"},
    {TermStatus::Deprecated, "deprecated", "非推奨"},
    {TermStatus::Obsolete, "obsolete", "廃止"},
    {TermStatus::Superseded, "superseded", "置換済み"},
}};

constexpr std::string_view kOpen = "【";
constexpr std::string_view kClose = "】";

bool ContainsFolded(std::string_view text, std::string_view lower)
{
    if (lower.size() > text.size())
        return false;
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        std::size_t i = 0;
        for (; i < lower.size(); ++i) {
            char c = text[at + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            if (c != lower[i])
                break;
        }
        if (i == lower.size())
            return true;
    }
    return false;
}

} // namespace

TermStatus StatusOfValue(std::string_view value)
{
    for (const Known& known : kKnown)
        if (ContainsFolded(value, known.value))
            return known.status;
    return TermStatus::None;
}

std::string_view StatusWord(TermStatus status)
{
    for (const Known& known : kKnown)
        if (known.status == status)
            return known.word;
    return {};
}

std::string StatusLabel(TermStatus status)
{
    const std::string_view word = StatusWord(status);
    if (word.empty())
        return {};
    std::string label(kOpen);
    label += word;
    label += kClose;
    return label;
}

TermStatus StatusOfComment(std::string_view comment, std::size_t& labelBytes)
{
    labelBytes = 0;
    for (const Known& known : kKnown) {
        const std::string label = StatusLabel(known.status);
        if (comment.starts_with(label)) {
            labelBytes = label.size();
            return known.status;
        }
    }
    return TermStatus::None;
}

} // namespace glossik
