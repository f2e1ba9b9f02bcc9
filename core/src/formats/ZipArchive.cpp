// minizip over a descriptor: file functions of our own read the archive at
// offsets (platform::ReadAt), so that the file is the one the caller opened
// and checked, never opened again by name. minizip, not libzip: it needs
// only zlib, where libzip brings libcrypto, whose loading doubled the
// companion's start-up.

#include "formats/ZipArchive.h"

#include "platform/Files.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace glossik::detail {

struct ZipArchive::Source {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t offset = 0;
    int error = 0; // errno of the read that failed

    static voidpf Open(voidpf self, const void*, int) { return self; }
    // Whole pieces: minizip takes a short read for a broken archive.
    static uLong Read(voidpf, voidpf self, void* buf, uLong size)
    {
        auto& s = *static_cast<Source*>(self);
        uLong done = 0;
        while (done < size) {
            const std::int64_t got =
                platform::ReadAt(s.fd, static_cast<char*>(buf) + done, size - done, s.offset);
            if (got < 0)
                s.error = errno;
            if (got <= 0)
                break;
            s.offset += got;
            done += static_cast<uLong>(got);
        }
        return done;
    }
    static uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T Tell(voidpf, voidpf self)
    {
        return static_cast<ZPOS64_T>(static_cast<Source*>(self)->offset);
    }
    static long Seek(voidpf, voidpf self, ZPOS64_T offset, int origin)
    {
        auto& s = *static_cast<Source*>(self);
        std::int64_t from = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            from = s.offset;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            from = s.size;
        // minizip gives a negative move as its two's complement.
        const auto to = static_cast<std::int64_t>(static_cast<ZPOS64_T>(from) + offset);
        if (to < 0)
            return -1;
        s.offset = to;
        return 0;
    }
    static int Close(voidpf, voidpf) { return 0; } // the caller's descriptor
    static int Error(voidpf, voidpf self) { return static_cast<Source*>(self)->error; }
};

struct ZipArchive::Entry {
    std::string name;
    unz64_file_pos place;
    std::uint64_t size;
    std::uint64_t packed;
    bool encrypted;
    int method; // how it is packed: 0 stored, 8 deflated
};

namespace {

std::string ErrorText(int code, int readError)
{
    switch (code) {
    case UNZ_ERRNO:
        return readError ? std::strerror(readError) : "a read past its end (a truncated archive)";
    case UNZ_BADZIPFILE:
        return "a broken archive, or a member packed in a way not read here";
    case UNZ_CRCERROR:
        return "a wrong checksum";
    case Z_DATA_ERROR:
        return "broken deflated data";
    case Z_MEM_ERROR:
        return "out of memory";
    default:
        return "an error " + std::to_string(code) + " of minizip";
    }
}

unzFile Archive(void* archive)
{
    return static_cast<unzFile>(archive);
}

} // namespace

ZipArchive::ZipArchive() : source_(std::make_unique<Source>()) {}

ZipArchive::~ZipArchive()
{
    if (archive_)
        unzClose(Archive(archive_));
}

bool ZipArchive::Open(int fd, std::string& error)
{
    platform::FileStatus status;
    if (!platform::StatusOf(fd, status)) {
        error = std::strerror(errno);
        return false;
    }
    source_->fd = fd;
    source_->size = status.size;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Source::Open;
    functions.zread_file = &Source::Read;
    functions.zwrite_file = &Source::Write;
    functions.ztell64_file = &Source::Tell;
    functions.zseek64_file = &Source::Seek;
    functions.zclose_file = &Source::Close;
    functions.zerror_file = &Source::Error;
    functions.opaque = source_.get();
    unzFile archive = unzOpen2_64(source_.get(), &functions);
    if (!archive) {
        error = "not a readable zip archive (no end of its central directory)";
        return false;
    }
    archive_ = archive;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        error = "not a readable zip archive";
        return false;
    }
    // Told before a member is read: the count is the end record's.
    if (global.number_entry > static_cast<ZPOS64_T>(ZipLimits::kEntries)) {
        error = "an archive of more than 10,000 members";
        return false;
    }
    if (global.number_entry == 0)
        return true;
    int result = unzGoToFirstFile(archive);
    for (; result == UNZ_OK; result = unzGoToNextFile(archive)) {
        // The end record's count may say 0xffff, read as "until the list
        // ends".
        if (entries_.size() >= static_cast<std::size_t>(ZipLimits::kEntries)) {
            error = "an archive of more than 10,000 members";
            return false;
        }
        unz_file_info64 info;
        result = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK)
            break;
        Entry entry{std::string(info.size_filename, '\0'),
                    {},
                    info.uncompressed_size,
                    info.compressed_size,
                    (info.flag & 1) != 0,
                    static_cast<int>(info.compression_method)};
        result = unzGetCurrentFileInfo64(archive, &info, entry.name.data(), entry.name.size(),
                                         nullptr, 0, nullptr, 0);
        if (result == UNZ_OK)
            result = unzGetFilePos64(archive, &entry.place);
        if (result != UNZ_OK)
            break;
        entries_.push_back(std::move(entry));
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        error = "not a readable zip archive (" + ErrorText(result, source_->error) + ")";
        entries_.clear();
        return false;
    }
    // Two members of one name are read as one or the other by different
    // programs: what the user saw may not be what is searched.
    std::unordered_set<std::string_view> names;
    for (const Entry& entry : entries_)
        if (!names.insert(entry.name).second) {
            error = "not a readable zip archive (two members named '" + entry.name + "')";
            entries_.clear();
            return false;
        }
    return true;
}

std::int64_t ZipArchive::Find(std::string_view name) const
{
    const auto at = std::find_if(entries_.begin(), entries_.end(),
                                 [name](const Entry& entry) { return entry.name == name; });
    return at == entries_.end() ? -1 : at - entries_.begin();
}

bool ZipArchive::OpenMember(std::int64_t index, std::unique_ptr<Member>& member, std::string& error)
{
    if (!archive_ || index < 0 || static_cast<std::uint64_t>(index) >= entries_.size()) {
        error = "no member " + std::to_string(index) + " in the archive";
        return false;
    }
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    const std::string& name = entry.name;
    if (entry.size > ZipLimits::kMemberBytes) {
        error = "'" + name + "' inflates to more than 1 GiB";
        return false;
    }
    if (entry.size > ZipLimits::kRatioFree && entry.size / ZipLimits::kRatio > entry.packed) {
        error = "'" + name + "' inflates more than 200 times (an archive bomb)";
        return false;
    }
    if (entry.encrypted) {
        error = "'" + name + "' is encrypted";
        return false;
    }
    // minizip built without bzip2 would give a bzip2 member's packed bytes
    // as they are, unchecked.
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        error = "'" + name + "' is packed in a way not read here (method " +
                std::to_string(entry.method) + "; stored and deflated are)";
        return false;
    }
    member.reset();
    unzFile archive = Archive(archive_);
    // Opening compares the member's local header with the central
    // directory, so that it cannot claim one size there and hold another.
    int result = unzGoToFilePos64(archive, &entry.place);
    if (result == UNZ_OK)
        result = unzOpenCurrentFile(archive);
    if (result != UNZ_OK) {
        error = "'" + name + "': " + ErrorText(result, source_->error);
        return false;
    }
    ++turns_;
    member.reset(new Member(this, entry.size, name));
    return true;
}

ZipArchive::Member::Member(ZipArchive* owner, std::uint64_t limit, std::string name)
    : owner_(owner), turn_(owner->turns_), limit_(limit), name_(std::move(name))
{
}

ZipArchive::Member::Member(Member&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), turn_(other.turn_), limit_(other.limit_),
      given_(other.given_), name_(std::move(other.name_))
{
}

// Opening a member closes the one open before: a member held past that is
// closed, never the one after it.
ZipArchive::Member::~Member()
{
    if (owner_ && owner_->turns_ == turn_)
        unzCloseCurrentFile(Archive(owner_->archive_));
}

std::int64_t ZipArchive::Member::Read(char* dst, std::size_t max, std::string& error)
{
    if (owner_ && owner_->turns_ != turn_) {
        error = "'" + name_ + "' read after another member was opened";
        return -1;
    }
    if (!owner_ || max == 0)
        return 0;
    const int got = unzReadCurrentFile(Archive(owner_->archive_), dst,
                                       static_cast<unsigned>(std::min<std::size_t>(max, INT_MAX)));
    if (got < 0) {
        error = "'" + name_ + "': " + ErrorText(got, 0);
        return -1;
    }
    given_ += static_cast<std::uint64_t>(got);
    if (given_ > limit_) {
        error = "'" + name_ + "' holds more than its stated size";
        return -1;
    }
    if (got > 0)
        return got;
    // At its end: minizip stops at the directory's size, and tells a wrong
    // checksum only when the member is closed; a deflated stream that ends
    // early it takes for the end.
    const int closed = unzCloseCurrentFile(Archive(std::exchange(owner_, nullptr)->archive_));
    if (given_ < limit_) {
        error = "'" + name_ + "' holds less than its stated size";
        return -1;
    }
    if (closed != UNZ_OK) {
        error = "'" + name_ + "': " + ErrorText(closed, 0);
        return -1;
    }
    return 0;
}

} // namespace glossik::detail
