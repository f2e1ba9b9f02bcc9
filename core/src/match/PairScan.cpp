#include "match/PairScan.h"

namespace glossik::detail {

bool PairScan::Set(const std::vector<std::string>& strings, const std::vector<std::size_t>& pairAt)
{
    strings_.clear();
    pairAt_.clear();
    pairs_ = 0;
    for (std::size_t k = 0; k < strings.size(); ++k) {
        const std::string& s = strings[k];
        const std::size_t o = pairAt[k];
        if (s.size() < 2 || o + 1 >= s.size()) {
            pairs_ = 0;
            return false;
        }
        // A Latin letter in either case: the strings of a case fold hold
        // both, and a candidate is checked against them whole anyway.
        auto loose = [](unsigned char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c | 0x20 : c;
        };
        const auto b0 = static_cast<unsigned char>(loose(static_cast<unsigned char>(s[o])));
        const auto b1 = static_cast<unsigned char>(loose(static_cast<unsigned char>(s[o + 1])));
        std::size_t j = 0;
        while (j < pairs_ && (first_[j] != b0 || second_[j] != b1))
            ++j;
        if (j == pairs_) {
            if (pairs_ == kMaxPairs) {
                pairs_ = 0;
                return false;
            }
            first_[pairs_] = b0;
            second_[pairs_] = b1;
            ++pairs_;
        }
    }
    strings_ = strings;
    pairAt_ = pairAt;
    return true;
}

} // namespace glossik::detail
