#pragma once
// The sources too long for the term index's walk. The walk from each
// character of a text costs up to the longest source, so that one long
// source of a repeated character against a text of that character would
// cost the text's length times the source's; the sources longer than the
// walk goes are found instead by an Aho-Corasick automaton, in one pass over
// the text whatever their length. A glossary holds few such sources: the
// automaton's nodes are not made small.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glossik::detail {

class ByteReader;
class ByteWriter;

class LongSources {
public:
    // Adds a source found as the index's slots [lo, hi); equal sources come once.
    void Add(std::string_view source, std::uint32_t lo, std::uint32_t hi);
    // Links the automaton once every source is added.
    void Finish();
    bool Empty() const { return nodes_.size() <= 1; }
    std::size_t ReservedBytes() const;
    // The automaton's bytes for the index's cache, and back: false (and
    // nothing kept) for bytes that do not make an automaton of nodes in
    // bounds whose sources are slots below `slots`.
    void Save(ByteWriter& out) const;
    bool Restore(ByteReader& in, std::uint32_t slots);

    // take(begin, end, lo, hi) for every occurrence in text, by end.
    template <class Take> void Find(std::string_view text, Take&& take) const
    {
        if (Empty())
            return;
        std::uint32_t state = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            std::uint32_t next;
            while ((next = Child(state, c)) == kNone && state != 0)
                state = nodes_[state].fail;
            state = next == kNone ? 0 : next;
            for (std::uint32_t n = nodes_[state].lo < nodes_[state].hi ? state
                                                                       : nodes_[state].output;
                 n != kNone; n = nodes_[n].output)
                take(i + 1 - nodes_[n].depth, i + 1, nodes_[n].lo, nodes_[n].hi);
        }
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    struct Node {
        std::uint32_t parent = 0, depth = 0, fail = 0;
        std::uint32_t output = kNone; // the next node down the fail links that ends a source
        std::uint32_t lo = 0, hi = 0; // the slots of the source ending here, if any
        unsigned char byte = 0;
    };
    std::uint32_t Child(std::uint32_t node, unsigned char c) const
    {
        const auto it = edges_.find(std::uint64_t{node} << 8 | c);
        return it == edges_.end() ? kNone : it->second;
    }

    std::vector<Node> nodes_{Node{}};
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
};

} // namespace glossik::detail
