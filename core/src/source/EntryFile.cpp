#include "glossik/EntryFile.h"

#include "formats/TabLine.h"
#include "formats/TermParser.h"
#include "text/TextRules.h"

#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace glossik {
namespace {

// How many EntryFiles hold a descriptor now, from every thread.
std::atomic<int> sharedCount{0};

} // namespace

std::shared_ptr<const EntryFile> EntryFile::Share(int fd, Form form)
{
    // The rest of the limit is the program's own: its threads, its display.
    const long most = std::min<long>(kMostShared, platform::DescriptorLimit() / 4);
    if (sharedCount.load(std::memory_order_relaxed) >= most)
        return nullptr;
    detail::FileHandle copy(platform::Duplicate(fd));
    if (!copy)
        return nullptr;
    return std::make_shared<const EntryFile>(std::move(copy), form);
}

EntryFile::EntryFile(detail::FileHandle file, Form form) : file_(std::move(file)), form_(form)
{
    sharedCount.fetch_add(1, std::memory_order_relaxed);
}

EntryFile::~EntryFile()
{
    sharedCount.fetch_sub(1, std::memory_order_relaxed);
}

bool EntryFile::Read(HitPlace place, TextEncoding encoding, std::string& buffer,
                     std::string_view& left, std::string_view& right,
                     std::string_view* comment) const
{
    if (!file_ || place.length == 0)
        return false;
    buffer.resize(place.length);
    std::size_t got = 0;
    while (got < place.length) {
        const std::int64_t n =
            platform::ReadAt(file_.get(), buffer.data() + got, place.length - got,
                             static_cast<std::int64_t>(place.offset + got));
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    // A found entry never holds the text's end.
    if (detail::TextEnd(buffer.data(), buffer.size()) != buffer.size())
        return false;
    if (comment)
        *comment = {};
    if (form_ == Form::Tab) {
        detail::TabFields fields;
        if (Check(buffer) != place.check || buffer.find('\n') != std::string::npos ||
            !detail::ReadTabLine(buffer, fields))
            return false;
        left = fields.first;
        right = fields.second;
        if (comment)
            *comment = fields.comment;
        return true;
    }
    // The search took its check before the underscore pass, or after it
    // when its text holds a blank or an underscore.
    const bool before = Check(buffer) == place.check;
    std::vector<detail::Entry> entries;
    detail::ParseEntries(buffer.data(), buffer.size(), true, 0, entries, false, encoding);
    if (entries.size() != 1)
        return false;
    const detail::Entry& e = entries.front();
    left = std::string_view(buffer.data() + e.left, e.leftLength);
    right = std::string_view(buffer.data() + e.right, e.rightLength);
    detail::UnderscoresToBlanks(buffer.data() + e.right, e.rightLength, encoding);
    return before || Check(buffer) == place.check;
}

std::uint32_t EntryFile::Check(std::string_view entry)
{
    // Taken at every hit of a large search, over bytes the search has just
    // read: XXH3 costs a few cycles for an entry of a hundred bytes.
    const XXH64_hash_t h = XXH3_64bits(entry.data(), entry.size());
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace glossik
