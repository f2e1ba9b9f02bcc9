#pragma once
// A term's standing in its terminology: forbidden, deprecated, obsolete or
// superseded, as a TBX file's administrativeStatus (and TBX 3's termStatus
// or usageStatus) says. An entry carries it as a label at the start of its
// comment, so that every front end and every form shows it before the
// comment without a field of its own; the window draws its mark from it.

#include <string>
#include <string_view>

namespace glossik {

enum class TermStatus {
    None, // recommended, admitted or not said: nothing is marked
    Forbidden,
    Deprecated,
    Obsolete,
    Superseded,
};

// What a TBX status value says: "deprecatedTerm-admn-sts", "forbidden",
// "supersededTerm" and the like, in any letter case; None for the rest
// ("preferredTerm-admn-sts", "admittedTerm-admn-sts", "standardizedTerm").
TermStatus StatusOfValue(std::string_view value);

// The word a Japanese translator reads for it, in UTF-8: 使用禁止, 非推奨,
// 廃止, 置換済み; empty for None.
std::string_view StatusWord(TermStatus status);

// The label an entry's comment starts with: 【使用禁止】; empty for None.
std::string StatusLabel(TermStatus status);

// The status whose label a UTF-8 comment starts with, and the label's
// length in bytes (0 for None).
TermStatus StatusOfComment(std::string_view comment, std::size_t& labelBytes);

} // namespace glossik
