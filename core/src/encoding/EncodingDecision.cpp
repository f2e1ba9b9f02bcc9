#include "encoding/EncodingDecision.h"
#include "glossik/testing/FormSearches.h"

#include "encoding/Utf16ToUtf8.h"
#include "formats/TermParser.h"
#include "source/TermFile.h"

#include "platform/Files.h"
#include "platform/Holes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

namespace glossik {

FileEncoding DetectFileEncoding(std::string_view bytes, std::size_t& markLength)
{
    detail::EncodingDecision decision = detail::DecideBytes(bytes, FileEncoding::Detect);
    markLength = decision.mark;
    return decision.found;
}

namespace detail {
namespace {

// The verdicts of the last few files checked whole, by identity and offset:
// the window searches the same glossaries again and again.
class VerdictCache {
public:
    bool Find(const FileIdentity& identity, std::int64_t offset, TextEncoding& verdict)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Verdict& v : verdicts_)
            if (v.identity.Known() && v.identity == identity && v.offset == offset) {
                verdict = v.verdict;
                return true;
            }
        return false;
    }
    void Keep(const FileIdentity& identity, std::int64_t offset, TextEncoding verdict)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        verdicts_[next_] = {identity, offset, verdict};
        next_ = (next_ + 1) % verdicts_.size();
    }

private:
    struct Verdict {
        FileIdentity identity;
        std::int64_t offset = 0;
        TextEncoding verdict = TextEncoding::Cp932;
    };
    std::mutex mutex_;
    std::array<Verdict, 16> verdicts_{};
    std::size_t next_ = 0;
};

VerdictCache& Verdicts()
{
    static VerdictCache cache;
    return cache;
}

// Checks a regular file's text from offset on, to its first wrong byte, its
// first Ctrl-Z or its end (whole tells the last two). Holes read as zero
// bytes, which are ASCII, and are passed over. Where the file stands is
// left as it was; false on a read error or a cancel.
bool CheckFile(int fd, std::int64_t offset, Utf8Check& check, bool& whole,
               const std::atomic<bool>* cancel)
{
    // Most files show what they are in their first few kilobytes: the reads
    // start small, so that such a file costs little more than they do.
    std::size_t blockSize = std::size_t{1} << 14;
    std::unique_ptr<char[]> block(new char[blockSize]);
    std::int64_t at = offset;
    whole = false;
    // Finding data moves where the file stands: it goes back after.
    const std::int64_t here = platform::CurrentOffset(fd);
    if (here < 0)
        return false;
    while (!whole && check.Valid()) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            platform::SeekTo(fd, here);
            errno = ECANCELED;
            return false;
        }
        // Then in large steps: the whole of a big file is read.
        if (at - offset >= static_cast<std::int64_t>(2 * blockSize) &&
            blockSize < (std::size_t{1} << 20)) {
            blockSize = std::min(16 * blockSize, std::size_t{1} << 20);
            block.reset(new char[blockSize]);
        }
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
            const int error = errno;
            platform::SeekTo(fd, here);
            errno = error;
            return false;
        }
        const std::size_t n = TextEnd(block.get(), static_cast<std::size_t>(got));
        check.Feed(block.get(), n);
        whole = got == 0 || n < static_cast<std::size_t>(got);
        at += got;
    }
    return platform::SeekTo(fd, here) >= 0;
}

} // namespace

FileEncoding DecideByMark(std::string_view head, FileEncoding requested, bool whole,
                          EncodingDecision& decision)
{
    decision = {};
    decision.bigEndian = head.starts_with("\xFE\xFF");
    const bool utf8Mark = head.starts_with("\xEF\xBB\xBF");
    const bool utf16Mark = decision.bigEndian || head.starts_with("\xFF\xFE");
    FileEncoding found = requested;
    if (requested == FileEncoding::Utf8) {
        decision.mark = utf8Mark ? 3 : 0;
    } else if (requested == FileEncoding::Utf16) {
        decision.mark = utf16Mark ? kUtf16MarkLength : 0;
    } else if (requested == FileEncoding::Detect) {
        if (utf8Mark) {
            decision.mark = 3;
            found = FileEncoding::Utf8;
        } else if (utf16Mark) {
            decision.mark = kUtf16MarkLength;
            found = FileEncoding::Utf16;
        } else if (whole) {
            TextJudge judge;
            judge.Feed(head.data(), TextEnd(head.data(), head.size()));
            found = judge.Verdict(true) == TextEncoding::Utf8 ? FileEncoding::Utf8
                                                              : FileEncoding::Cp932;
        }
    }
    decision.found = found;
    return found;
}

EncodingDecision DecideBytes(std::string_view bytes, FileEncoding requested)
{
    EncodingDecision decision;
    DecideByMark(bytes, requested, true, decision);
    return decision;
}

bool DecideFile(int fd, std::int64_t offset, FileEncoding requested, EncodingDecision& decision,
                const std::atomic<bool>* cancel, bool* pending)
{
    if (pending)
        *pending = false;
    std::string head;
    ReadMark(fd, offset, head);
    if (DecideByMark(head, requested, false, decision) != FileEncoding::Detect)
        return true;
    const FileIdentity identity = IdentityOf(fd);
    TextEncoding verdict = TextEncoding::Cp932;
    if (identity.Known() && Verdicts().Find(identity, offset, verdict)) {
        decision.found = verdict == TextEncoding::Utf8 ? FileEncoding::Utf8 : FileEncoding::Cp932;
        return true;
    }
    if (pending) {
        *pending = true;
        decision.found = FileEncoding::Cp932;
        return true;
    }
    return DecideFrom(fd, offset, offset, decision, cancel);
}

bool DecideFrom(int fd, std::int64_t offset, std::int64_t from, EncodingDecision& decision,
                const std::atomic<bool>* cancel)
{
    // ASCII before from: valid, and no character of several bytes.
    Utf8Check check;
    bool whole = false;
    if (!CheckFile(fd, from, check, whole, cancel))
        return false;
    const TextEncoding verdict = (whole ? check.ValidWhole() : check.Valid()) && check.Multibyte()
                                     ? TextEncoding::Utf8
                                     : TextEncoding::Cp932;
    if (const FileIdentity identity = IdentityOf(fd); identity.Known())
        Verdicts().Keep(identity, offset, verdict);
    decision.found = verdict == TextEncoding::Utf8 ? FileEncoding::Utf8 : FileEncoding::Cp932;
    return true;
}

void KeepAsciiVerdict(int fd, std::int64_t offset)
{
    if (const FileIdentity identity = IdentityOf(fd); identity.Known())
        Verdicts().Keep(identity, offset, TextEncoding::Cp932);
}

} // namespace detail
} // namespace glossik
