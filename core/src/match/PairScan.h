#pragma once
// Where any of a few byte strings stands in a chunk, found in one pass: a
// folded search looks for every way the file may write two characters of
// its text side by side, and one pass over a set of byte pairs costs what
// one memchr does, where a memchr a string stopped at each of its bytes.

#include <cstddef>
#include <string>
#include <vector>

namespace glossik::detail {

class PairScan {
public:
    // Up to kMaxPairs distinct pairs; false (and nothing kept) for more, or
    // for a string shorter than two bytes.
    static constexpr std::size_t kMaxPairs = 16;
    bool Set(const std::vector<std::string>& strings, const std::vector<std::size_t>& pairAt);

    // Calls found(p, k) for each place p in d[0, size) where strings[k]
    // stands whole, in order of p.
    template <class Found> void Find(const char* d, std::size_t size, Found&& found) const
    {
        FindCandidates(d, size, [&](std::size_t q) {
            const auto b0 = static_cast<unsigned char>(d[q]);
            const auto b1 = static_cast<unsigned char>(d[q + 1]);
            for (std::size_t k = 0; k < strings_.size(); ++k) {
                const std::string& s = strings_[k];
                const std::size_t o = pairAt_[k];
                if (static_cast<unsigned char>(s[o] | Loosened(static_cast<unsigned char>(s[o]))) !=
                        (b0 | Loosened(b0)) ||
                    static_cast<unsigned char>(s[o + 1] | Loosened(static_cast<unsigned char>(
                                                              s[o + 1]))) != (b1 | Loosened(b1)) ||
                    q < o || q - o + s.size() > size)
                    continue;
                if (s.compare(0, s.size(), d + (q - o), s.size()) == 0)
                    found(q - o, k);
            }
        });
    }

private:
    // The bits a pair's byte is compared without: a Latin letter's case.
    static unsigned char Loosened(unsigned char c)
    {
        return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? 0x20 : 0;
    }
    template <class Candidate>
    void FindCandidates(const char* d, std::size_t size, Candidate&& candidate) const;

    std::vector<std::string> strings_;
    std::vector<std::size_t> pairAt_;
    unsigned char first_[kMaxPairs] = {}, second_[kMaxPairs] = {};
    std::size_t pairs_ = 0;
};

} // namespace glossik::detail

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glossik::detail {

template <class Candidate>
void PairScan::FindCandidates(const char* d, std::size_t size, Candidate&& candidate) const
{
    std::size_t q = 0;
#if defined(__SSE2__)
    // Sixteen places at a time: the byte at each and the one after it
    // against every pair.
    __m128i a[kMaxPairs], b[kMaxPairs];
    __m128i am[kMaxPairs], bm[kMaxPairs];
    for (std::size_t k = 0; k < pairs_; ++k) {
        a[k] = _mm_set1_epi8(static_cast<char>(first_[k]));
        b[k] = _mm_set1_epi8(static_cast<char>(second_[k]));
        am[k] = _mm_set1_epi8(static_cast<char>(Loosened(first_[k])));
        bm[k] = _mm_set1_epi8(static_cast<char>(Loosened(second_[k])));
    }
    for (; q + 17 <= size; q += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q + 1));
        __m128i hit = _mm_setzero_si128();
        for (std::size_t k = 0; k < pairs_; ++k)
            hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, am[k]), a[k]),
                                                  _mm_cmpeq_epi8(_mm_or_si128(y, bm[k]), b[k])));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1)
            candidate(q + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
#endif
    for (; q + 1 < size; ++q)
        for (std::size_t k = 0; k < pairs_; ++k)
            if ((static_cast<unsigned char>(d[q]) | Loosened(first_[k])) == first_[k] &&
                (static_cast<unsigned char>(d[q + 1]) | Loosened(second_[k])) == second_[k]) {
                candidate(q);
                break;
            }
}

} // namespace glossik::detail
