/*
 * Tells a term file's encoding by its byte-order mark or, without one, by whether the text is
 * valid UTF-8 with a character beyond ASCII. ResolveMark settles what the first bytes can and
 * hands Detect back when they are not enough. CheckRegular serves that case: it reads on through
 * the file and feeds the caller's Utf8Check, from which Utf8Verdict makes the verdict.
 */
#include "encoding/EncodingDetection.h"
#include "glossik/testing/FormSearches.h"

#include "encoding/Utf16ToUtf8.h"
#include "formats/TermParser.h"

#include "platform/Files.h"
#include "platform/Holes.h"

#include <cerrno>
#include <memory>

namespace glossik {

FileEncoding DetectFileEncoding(std::string_view bytes, std::size_t& markLength)
{
    markLength = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        markLength = 3;
        return FileEncoding::Utf8;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        markLength = detail::kUtf16MarkLength;
        return FileEncoding::Utf16;
    }
    detail::Utf8Check check;
    // Plain ASCII is valid but holds no multibyte character, so it comes out as code page 932; a
    // text cut inside a character does too.
    check.Feed(bytes.data(), detail::TextEnd(bytes.data(), bytes.size()));
    return detail::Utf8Verdict(check, true) == TextEncoding::Utf8 ? FileEncoding::Utf8
                                                                  : FileEncoding::Cp932;
}

namespace detail {

FileEncoding ResolveMark(std::string_view head, FileEncoding requested, bool whole,
                         std::size_t& mark, bool& bigEndian)
{
    mark = 0;
    bigEndian = head.starts_with("\xFE\xFF");
    const bool utf8Mark = head.starts_with("\xEF\xBB\xBF");
    const bool utf16Mark = bigEndian || head.starts_with("\xFF\xFE");
    switch (requested) {
    case FileEncoding::Cp932:
        return requested;
    case FileEncoding::Utf8:
        mark = utf8Mark ? 3 : 0;
        return requested;
    case FileEncoding::Utf16:
        mark = utf16Mark ? kUtf16MarkLength : 0;
        return requested;
    case FileEncoding::Detect:
        break;
    }
    if (utf8Mark || utf16Mark || whole)
        return DetectFileEncoding(head, mark);
    return FileEncoding::Detect;
}

bool CheckRegular(int fd, std::int64_t offset, Utf8Check& check, std::int64_t limit, bool& whole)
{
    // Most files show what they are in their first few kilobytes: the reads
    // start small, so that such a file costs little more than they do.
    std::size_t blockSize = std::size_t{1} << 14;
    std::unique_ptr<char[]> block(new char[blockSize]);
    std::int64_t at = offset;
    whole = false;
    while (!whole && check.Valid() && at - offset < limit) {
        // From 16 KiB the block grows to 64 KiB once 32 KiB are passed, and to 256 KiB once 128
        // KiB are; there it stays.
        if (at - offset >= static_cast<std::int64_t>(2 * blockSize) &&
            blockSize < (std::size_t{1} << 18)) {
            blockSize *= 4;
            block.reset(new char[blockSize]);
        }
        // A hole is passed over only between characters: inside one its zero bytes make the text
        // invalid, so they must be fed.
        if (check.ValidWhole()) {
            const std::int64_t data = platform::SeekData(fd, at);
            if (data < 0 && errno == ENXIO) {
                whole = true;
                break; // only a hole, or nothing, is left
            }
            if (data > at)
                at = data;
        }
        const std::int64_t got = platform::ReadAt(fd, block.get(), blockSize, at);
        if (got < 0) {
            platform::SeekTo(fd, offset);
            return false;
        }
        const std::size_t n = TextEnd(block.get(), static_cast<std::size_t>(got));
        check.Feed(block.get(), n);
        // A short read alone does not end the text, and stopping at limit leaves whole false.
        whole = got == 0 || n < static_cast<std::size_t>(got);
        at += got;
    }
    return platform::SeekTo(fd, offset) >= 0;
}

} // namespace detail
} // namespace glossik
