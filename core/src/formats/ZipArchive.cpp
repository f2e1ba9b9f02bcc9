// libzip over a descriptor: a source of our own reads the archive at
// offsets (platform::ReadAt), so that the file is the one the caller opened
// and checked, never opened again by name.

#include "formats/ZipArchive.h"

#include "platform/Files.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace glossik::detail {

struct ZipArchive::Source {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t offset = 0;
    zip_error_t error{};

    static zip_int64_t Call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto& s = *static_cast<Source*>(self);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            s.offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t want = static_cast<std::size_t>(
                std::min<zip_uint64_t>(length, std::numeric_limits<std::int32_t>::max()));
            const std::int64_t got = platform::ReadAt(s.fd, data, want, s.offset);
            if (got < 0) {
                zip_error_set(&s.error, ZIP_ER_READ, errno);
                return -1;
            }
            s.offset += got;
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(s.size);
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(s.offset), static_cast<zip_uint64_t>(s.size), data,
                length, &s.error);
            if (to < 0)
                return -1;
            s.offset = to;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return s.offset;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

namespace {

std::string ErrorText(zip_error_t* error)
{
    return zip_error_strerror(error);
}

} // namespace

ZipArchive::ZipArchive() : source_(std::make_unique<Source>()) {}

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_);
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
    zip_error_init(&source_->error);
    zip_error_t opening;
    zip_error_init(&opening);
    zip_source_t* source = zip_source_function_create(&Source::Call, source_.get(), &opening);
    if (!source) {
        error = ErrorText(&opening);
        zip_error_fini(&opening);
        return false;
    }
    // The consistency check compares each member's local header with the
    // central directory, so that a member cannot claim one size there and
    // hold another.
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &opening);
    if (!archive_) {
        zip_source_free(source);
        error = "not a readable zip archive (" + ErrorText(&opening) + ")";
        zip_error_fini(&opening);
        return false;
    }
    zip_error_fini(&opening);
    if (zip_get_num_entries(archive_, 0) > ZipLimits::kEntries) {
        error = "an archive of more than 10,000 members";
        return false;
    }
    return true;
}

std::int64_t ZipArchive::Find(std::string_view name) const
{
    if (!archive_)
        return -1;
    return zip_name_locate(archive_, std::string(name).c_str(), 0);
}

bool ZipArchive::OpenMember(std::int64_t index, std::unique_ptr<Member>& member, std::string& error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
        error = zip_strerror(archive_);
        return false;
    }
    const std::string name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "?";
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
        error = "'" + name + "' gives no size";
        return false;
    }
    if (st.size > ZipLimits::kMemberBytes) {
        error = "'" + name + "' inflates to more than 1 GiB";
        return false;
    }
    if (st.size > ZipLimits::kRatioFree && st.size / ZipLimits::kRatio > st.comp_size) {
        error = "'" + name + "' inflates more than 200 times (an archive bomb)";
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        error = "'" + name + "': " + zip_strerror(archive_);
        return false;
    }
    member.reset(new Member(file, st.size, name));
    return true;
}

ZipArchive::Member::Member(zip_file* file, std::uint64_t limit, std::string name)
    : file_(file), limit_(limit), name_(std::move(name))
{
}

ZipArchive::Member::Member(Member&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), limit_(other.limit_), given_(other.given_),
      name_(std::move(other.name_))
{
}

ZipArchive::Member::~Member()
{
    if (file_)
        zip_fclose(file_);
}

std::int64_t ZipArchive::Member::Read(char* dst, std::size_t max, std::string& error)
{
    const zip_int64_t got = zip_fread(file_, dst, max);
    if (got < 0) {
        error = "'" + name_ + "': " + zip_file_strerror(file_);
        return -1;
    }
    given_ += static_cast<std::uint64_t>(got);
    // libzip stops at the size the directory gives; this holds even if it
    // did not.
    if (given_ > limit_) {
        error = "'" + name_ + "' holds more than its stated size";
        return -1;
    }
    return got;
}

} // namespace glossik::detail
