/*
 * Reads one found entry back from its place in the file into the caller's buffer and parses it
 * there, returning both fields as views into that buffer, which therefore hold only until the
 * buffer is changed or freed.
 */
#include "glossik/EntryFile.h"

#include "TermParser.h"

#include "platform/Files.h"

#include <vector>

namespace glossik {

bool EntryFile::Read(HitPlace place, TextEncoding encoding, std::string& buffer,
                     std::string_view& left, std::string_view& right) const
{
    if (!file_ || place.length == 0)
        return false;
    buffer.resize(place.length);
    std::size_t got = 0;
    // One read may bring fewer bytes than asked for, so the next starts at got; a result of zero
    // or less gives up.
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
    std::vector<detail::Entry> entries;
    detail::ParseEntries(buffer.data(), buffer.size(), true, 0, entries, true, encoding);
    if (entries.size() != 1)
        return false;
    const detail::Entry& e = entries.front();
    left = std::string_view(buffer.data() + e.left, e.leftLength);
    right = std::string_view(buffer.data() + e.right, e.rightLength);
    return true;
}

} // namespace glossik
