#pragma once
// Hits set aside in delivery order, for input that cannot be read twice: the
// fallback's hits until the longer text shows they are not needed, and hits
// held until a file's encoding is known. The first few megabytes stay in
// memory, the rest goes to a scratch file a batch at a time, so memory stays
// that of a buffer whatever the count. Where no scratch file can be made or
// written, they stay in memory up to a bound.

#include "source/ScratchFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace glossik::detail {

class HitSpool {
public:
    std::int64_t Count() const { return count_; }
    // A hit could not be kept: Replay will fail.
    bool Failed() const { return failed_; }

    // With countOnly the hit is counted, and Replay hands it back with empty
    // fields.
    void Add(std::string_view left, std::string_view right, bool countOnly);
    // Forgets every hit.
    void Drop();
    // Hands the hits back in order; false (errno set) when they could not be
    // kept or read back.
    bool Replay(const std::function<void(std::string_view, std::string_view)>& deliver);

private:
    static constexpr std::size_t kInMemory = std::size_t{8} << 20;
    static constexpr std::size_t kBatch = std::size_t{1} << 20;
    // Where the scratch file cannot be made or written, hits stay in memory
    // up to this.
    static constexpr std::size_t kInMemoryWithoutFile = std::size_t{64} << 20;

    // Writes the batch out; on failure it stays, and so do the hits after it.
    void WriteBatch();

    ScratchFile file_;
    bool noFile_ = false;
    std::string memory_;          // the first hits, as records
    std::uint64_t fileBytes_ = 0; // records written out whole, after memory_'s
    std::string batch_;           // the hits after those, not written out yet
    std::int64_t count_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace glossik::detail
