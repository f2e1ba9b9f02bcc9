/*
 * Builds the automaton that Find walks. Add grows a trie from node 0, the root, and marks each
 * source's last node with its slots. Finish then sets the fail and output links that Find follows,
 * so it must run before Find.
 */
#include "intext/LongSources.h"

#include <limits>
#include <stdexcept>

namespace glossik::detail {

void LongSources::Add(std::string_view source, std::uint32_t lo, std::uint32_t hi)
{
    std::uint32_t node = 0;
    for (const char ch : source) {
        const auto c = static_cast<unsigned char>(ch);
        std::uint32_t next = Child(node, c);
        if (next == kNone) {
            // Keeps node numbers below kNone, which Child returns for a missing edge.
            if (nodes_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
                throw std::length_error("too many source bytes for the term index");
            next = static_cast<std::uint32_t>(nodes_.size());
            Node made;
            made.parent = node;
            made.depth = nodes_[node].depth + 1;
            made.byte = c;
            nodes_.push_back(made);
            edges_.emplace(std::uint64_t{node} << 8 | c, next);
        }
        node = next;
    }
    nodes_[node].lo = lo;
    nodes_[node].hi = hi;
}

void LongSources::Finish()
{
    // Shallower nodes first: a node's fail link is made from its parent's.
    std::vector<std::uint32_t> order(nodes_.size());
    for (std::uint32_t n = 0; n < order.size(); ++n)
        order[n] = n;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return nodes_[a].depth < nodes_[b].depth;
    });
    for (const std::uint32_t n : order) {
        Node& node = nodes_[n];
        // Looked up from the root, a node at depth 1 would find itself and fail to itself.
        if (node.depth <= 1) {
            node.fail = 0;
        } else {
            // With sources "abc" and "bc", the node of "abc" starts at the fail of "ab", which is
            // "b", and links to "bc".
            std::uint32_t f = nodes_[node.parent].fail;
            std::uint32_t next;
            while ((next = Child(f, node.byte)) == kNone && f != 0)
                f = nodes_[f].fail;
            node.fail = next == kNone ? 0 : next;
        }
        // The fail node is shallower, so its output is already set.
        const Node& fail = nodes_[node.fail];
        node.output = n == 0 ? kNone : fail.lo < fail.hi ? node.fail : fail.output;
    }
}

std::size_t LongSources::ReservedBytes() const
{
    // The map's share is an estimate, with two pointers of overhead per edge.
    return nodes_.capacity() * sizeof(Node) +
           edges_.size() * (sizeof(std::uint64_t) + sizeof(std::uint32_t) + 2 * sizeof(void*)) +
           edges_.bucket_count() * sizeof(void*);
}

} // namespace glossik::detail
