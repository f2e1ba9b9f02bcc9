// The term index as bytes, for the companion's cache, and back.
#include "glossik/TermIndex.h"

#include "intext/CacheBytes.h"
#include "intext/LongSources.h"

namespace glossik {
namespace {

// The folds the sources were folded by, which a look-up folds its text by
// too: one bit each.
std::uint8_t FoldBits(const TextFolds& folds)
{
    // Kana and longVowel alone give 1 | 8 = 9. FoldsOf must take the bits in this same order.
    return static_cast<std::uint8_t>(folds.kana | folds.width << 1 | folds.letterCase << 2 |
                                     folds.longVowel << 3 | folds.small << 4);
}

TextFolds FoldsOf(std::uint8_t bits)
{
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

} // namespace

// FromBytes reads these fields back in exactly this order, so the two must change together.
void TermIndex::AppendBytes(std::string& out) const
{
    detail::ByteWriter w(out);
    w.U8(encoding_ == TextEncoding::Utf8 ? 1 : 0);
    w.U8(FoldBits(folds_));
    w.U64(walked_);
    w.Text(bytes_);
    w.Array(starts_);
    w.Array(entries_);
    w.Array(edges_);
    for (const std::uint32_t first : firstByte_)
        w.U32(first);
    w.U8(long_ ? 1 : 0);
    if (long_)
        long_->Save(w);
}

// Checks what it reads before it keeps the index, because a look-up uses these numbers to index
// arrays. The entries argument is the size of the table the index belongs to, and each entry
// number must lie below it. On failure the index is left empty.
bool TermIndex::FromBytes(std::string_view bytes, std::size_t entries)
{
    *this = TermIndex();
    detail::ByteReader r(bytes);
    const std::uint8_t encoding = r.U8();
    const std::uint8_t folds = r.U8();
    const std::uint64_t walked = r.U64();
    const std::string_view sources = r.Text();
    r.Array(starts_);
    r.Array(entries_);
    r.Array(edges_);
    // Written without a count, as the array's size is fixed.
    for (std::uint32_t& first : firstByte_)
        first = r.U32();
    const std::uint8_t hasLong = r.U8();
    bool ok = r.Ok() && encoding <= 1 && folds < 32 && walked >= 1 && walked <= (1u << 16) &&
              hasLong <= 1;
    const std::size_t slots = entries_.size();
    // starts_ has one item more than there are slots, the last being the end of the sources:
    // lengths 2, 3 and 1 give 0, 2, 5, 6. The size is compared first, so that starts_[slots]
    // exists when it is read.
    ok = ok && starts_.size() == slots + 1 && edges_.size() == slots && starts_[0] == 0 &&
         starts_[slots] == sources.size() && firstByte_[256] == slots;
    for (std::size_t s = 0; ok && s < slots; ++s) {
        ok = starts_[s] < starts_[s + 1] && entries_[s] < entries && edges_[s] <= 3;
        // Sorted: the walk narrows by comparing, and reads each slot's
        // bytes only while they last.
        if (ok && s > 0) {
            const std::string_view before =
                sources.substr(starts_[s - 1], starts_[s] - starts_[s - 1]);
            const std::string_view here = sources.substr(starts_[s], starts_[s + 1] - starts_[s]);
            // Equal sources may follow one another, but then their entry numbers must rise, so a
            // pair of source and entry cannot come twice.
            ok = before < here || (before == here && entries_[s - 1] < entries_[s]);
        }
    }
    // The slots from firstByte_[b] up to firstByte_[b + 1] hold the sources that begin with byte
    // b. For "a", "ab" and "b" the value is 0 at 'a', 2 at 'b' and 3 at 'c'; two equal neighbours
    // mean an empty range.
    for (std::size_t b = 0; ok && b < 256; ++b) {
        ok = firstByte_[b] <= firstByte_[b + 1];
        for (std::uint32_t s = firstByte_[b]; ok && s < firstByte_[b + 1]; ++s)
            ok = static_cast<unsigned char>(sources[starts_[s]]) == b;
    }
    if (ok && hasLong) {
        long_ = std::make_unique<detail::LongSources>();
        ok = long_->Restore(r, static_cast<std::uint32_t>(slots));
    }
    // Bytes left over are refused too, as they mean another layout than the one read.
    ok = ok && r.Ok() && r.AtEnd();
    if (!ok) {
        *this = TermIndex();
        return false;
    }
    encoding_ = encoding ? TextEncoding::Utf8 : TextEncoding::Cp932;
    folds_ = FoldsOf(folds);
    walked_ = walked;
    // Copied, since sources is only a view into the caller's bytes.
    bytes_.assign(sources);
    return true;
}

namespace detail {

// Each edge goes out as two numbers, its key and the node it leads to. The key is the parent's
// number above the edge's byte: from node 3 by byte 0x41 it is 3 * 256 + 65 = 833. The order of
// the edges does not matter, as Restore puts them back by key.
void LongSources::Save(ByteWriter& out) const
{
    out.Array(nodes_);
    std::vector<std::uint64_t> edges;
    edges.reserve(edges_.size() * 2);
    for (const auto& [key, node] : edges_) {
        edges.push_back(key);
        edges.push_back(node);
    }
    out.Array(edges);
}

bool LongSources::Restore(ByteReader& in, std::uint32_t slots)
{
    in.Array(nodes_);
    std::vector<std::uint64_t> edges;
    in.Array(edges);
    const std::size_t n = nodes_.size();
    bool ok = in.Ok() && n >= 1 && edges.size() % 2 == 0;
    // Each link leads to a shallower node, and each edge one deeper from
    // its parent by its byte: the walk then ends, and no find starts before
    // the text.
    // The root ends no source.
    ok = ok && nodes_[0].depth == 0 && nodes_[0].lo == 0 && nodes_[0].hi == 0;
    for (std::size_t i = 1; ok && i < n; ++i) {
        const Node& node = nodes_[i];
        // A node at depth 3 needs a parent at depth 2 and a fail link to depth 2 or less. The
        // bound on hi keeps the node's range within the index's slots.
        ok = node.parent < n && node.fail < n && (node.output == kNone || node.output < n) &&
             node.lo <= node.hi && node.hi <= slots && node.depth >= 1 &&
             node.depth == nodes_[node.parent].depth + 1 && nodes_[node.fail].depth < node.depth &&
             (node.output == kNone || nodes_[node.output].depth < node.depth);
    }
    ok = ok && nodes_[0].output == kNone;
    edges_.clear();
    for (std::size_t i = 0; ok && i < edges.size(); i += 2) {
        const std::uint64_t from = edges[i] >> 8;
        const std::uint64_t to = edges[i + 1];
        ok = from < n && to < n && to != 0 && nodes_[to].parent == from &&
             nodes_[to].byte == (edges[i] & 0xFF);
        if (ok)
            ok = edges_.emplace(edges[i], static_cast<std::uint32_t>(to)).second;
    }
    // An edge's key follows from its node's parent and byte, so two edges to one node would share
    // a key and fail above. That makes n - 1 edges reach each node but the root exactly once.
    ok = ok && edges_.size() == n - 1;
    // Back to a lone root, so that a failed restore leaves no half-checked links behind.
    if (!ok) {
        nodes_.assign(1, Node{});
        edges_.clear();
    }
    return ok;
}

} // namespace detail
} // namespace glossik
