#pragma once
// A zip archive read through minizip over a descriptor the caller keeps
// open (read at offsets, never seeked), with the bounds an archive from
// anywhere must keep: how many members it lists, and how much one member
// may inflate to, in all and for each byte it takes in the archive. A
// member is read a piece at a time, so memory is that of a piece.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::detail {

struct ZipLimits {
    // A workbook lists tens of parts; a long list is an attack on the
    // central directory's reading, not a glossary.
    static constexpr std::int64_t kEntries = 10000;
    // What one member may inflate to, and its ratio to what it takes in
    // the archive beyond a first MiB (XML rarely packs beyond 50 to 1).
    static constexpr std::uint64_t kMemberBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kRatio = 200;
    static constexpr std::uint64_t kRatioFree = std::uint64_t{1} << 20;
};

class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // false, with error set, for what is no zip archive or lists too many.
    bool Open(int fd, std::string& error);
    // The member's index, or -1 when there is none of that name.
    std::int64_t Find(std::string_view name) const;

    // One member, read from its start: Read fills dst with up to max bytes
    // and gives their number, 0 at its end, -1 with error set (a member
    // beyond the bounds, a broken or truncated archive, a wrong checksum).
    class Member {
    public:
        ~Member();
        Member(Member&&) noexcept;
        Member& operator=(Member&&) = delete;
        std::int64_t Read(char* dst, std::size_t max, std::string& error);

    private:
        friend class ZipArchive;
        Member(ZipArchive* owner, std::uint64_t limit, std::string name);
        ZipArchive* owner_;   // null once closed
        std::uint64_t turn_;  // which opening of the archive's this is
        std::uint64_t limit_; // the bytes it gives, no more, no fewer
        std::uint64_t given_ = 0;
        std::string name_;
    };
    // Opens a member for reading; false with error set when its sizes are
    // beyond the bounds or it cannot be opened.
    // One member at a time: minizip reads the archive's current member.
    bool OpenMember(std::int64_t index, std::unique_ptr<Member>& member, std::string& error);

private:
    struct Source;
    struct Entry;
    std::unique_ptr<Source> source_;
    std::vector<Entry> entries_; // the central directory, read once
    void* archive_ = nullptr;
    std::uint64_t turns_ = 0; // members opened
};

} // namespace glossik::detail
