#include "match/LongEntryJudge.h"

#include "source/StreamingLimits.h"
#include "text/TextRules.h"

#include <algorithm>

namespace glossik::detail {

LongJudge::LongJudge(const Judges& judges)
    : judges_(judges), encoding_(judges.count ? judges.passes[0].Encoding() : TextEncoding::Cp932)
{
    for (int k = 0; k < judges.count; ++k)
        longest_ = std::max(longest_, judges.passes[k].Reach());
}

void LongJudge::Append(int field, const char* text, std::size_t n)
{
    Field& f = fields_[field];
    if (f.head.size() < longest_ + 2)
        f.head.append(text, std::min(n, longest_ + 2 - f.head.size()));
    if (judges_.prefix)
        return;
    f.window.append(text, n);
    if (f.window.size() >= LongEntryThreshold() + longest_)
        Look(field, false);
}

void LongJudge::EndField(int field)
{
    if (!judges_.prefix)
        Look(field, true);
}

unsigned LongJudge::Hits()
{
    // A fallback text that is no shorter than the one before hits where it does.
    for (int k = 1; k < judges_.count; ++k)
        if (SameAsBefore(k) && (hits_ & (1u << (k - 1))))
            hits_ |= 1u << k;
    if (judges_.prefix) {
        std::string both = fields_[0].head + fields_[1].head;
        const std::size_t left = fields_[0].head.size();
        UnderscoresToBlanks(both.data() + left, both.size() - left, encoding_);
        const std::vector<Entry> one{{0, left, static_cast<std::uint32_t>(left),
                                      static_cast<std::uint32_t>(both.size() - left)}};
        for (int k = 0; k < judges_.count; ++k)
            judges_.passes[k].ScanAsStored(both.data(), one,
                                           [&](const Entry&) { hits_ |= 1u << k; });
    }
    return hits_;
}

void LongJudge::Look(int field, bool last)
{
    Field& f = fields_[field];
    std::string& w = f.window;
    if (field == 1) {
        // The underscore pass, over whole characters only until the last
        // piece: a lead byte at the very end waits for its trail byte.
        std::size_t end = w.size();
        if (!last && end > f.blanked &&
            !IsCharBoundary(encoding_, std::string_view(w).substr(f.blanked), end - f.blanked))
            --end;
        UnderscoresToBlanks(w.data() + f.blanked, end - f.blanked, encoding_);
        f.blanked = end;
    }
    const std::size_t limit = field == 1 ? f.blanked : w.size();
    if (limit != 0) {
        const std::vector<Entry> one{{0, limit, static_cast<std::uint32_t>(limit), 0}};
        for (int k = 0; k < judges_.count; ++k)
            if (!(hits_ & (1u << k)) && !SameAsBefore(k))
                judges_.passes[k].ScanAsStored(w.data(), one,
                                               [&](const Entry&) { hits_ |= 1u << k; });
    }
    if (last) {
        w.clear();
        f.blanked = 0;
        return;
    }
    // Keep what an occurrence that runs past limit may start in, from the
    // start of a character: if keepFrom is inside one, the byte before.
    std::size_t cut = limit + 1 > longest_ ? limit + 1 - longest_ : 0;
    while (cut > 0 && !IsCharBoundary(encoding_, w, cut))
        --cut;
    w.erase(0, cut);
    f.blanked -= std::min(cut, f.blanked);
}

bool LongJudge::SameAsBefore(int k) const
{
    return k > 0 && judges_.passes[k].Text() == judges_.passes[k - 1].Text();
}

} // namespace glossik::detail
