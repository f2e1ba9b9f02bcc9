#pragma once
// Bytes kept in memory in blocks of a fixed size: grown a block at a time,
// never copied to grow and never given more room than they fill, so that a
// bound on the bytes bounds the memory too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace glossik::detail {

class HeldBytes {
public:
    std::size_t Size() const { return size_; }

    void Append(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t at = size_ % kBlock;
            if (at == 0)
                blocks_.push_back(std::make_unique<char[]>(kBlock));
            const std::size_t n = std::min(bytes.size(), kBlock - at);
            std::memcpy(blocks_.back().get() + at, bytes.data(), n);
            size_ += n;
            bytes.remove_prefix(n);
        }
    }

    // Copies up to max bytes from offset at into dst; how many.
    std::size_t Read(std::size_t at, char* dst, std::size_t max) const
    {
        if (at >= size_)
            return 0;
        const std::size_t in = at % kBlock;
        const std::size_t n = std::min({max, size_ - at, kBlock - in});
        std::memcpy(dst, blocks_[at / kBlock].get() + in, n);
        return n;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0;
};

} // namespace glossik::detail
