#pragma once
// Hits set aside in delivery order, for input that cannot be read twice: the
// fallback's hits until the longer text shows they are not needed, and hits
// held until a pipe's encoding is known. The first few megabytes stay in
// memory, the rest goes to a scratch file, so memory stays that of a buffer
// whatever the count.

#include "ScratchFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace glossik::detail {

class HitSpool {
public:
    std::int64_t Count() const { return count_; }

    // With countOnly the hit is counted, and Replay hands it back with empty
    // fields.
    void Add(std::string_view left, std::string_view right, bool countOnly);
    // Forgets every hit.
    void Drop();
    // Hands the hits back in order; false (errno set) when they could not be
    // written or read back.
    bool Replay(const std::function<void(std::string_view, std::string_view)>& deliver);

private:
    static constexpr std::size_t kInMemory = std::size_t{8} << 20;
    ScratchFile file_;
    std::string memory_; // the first hits, as the scratch file would hold them
    std::int64_t count_ = 0;
    bool failed_ = false; // a hit could not be kept: Replay fails
    int error_ = 0;
};

} // namespace glossik::detail
