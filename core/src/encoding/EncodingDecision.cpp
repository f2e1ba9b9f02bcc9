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

// How much ASCII lets a search start before its encoding is decided.
constexpr std::size_t kAsciiLook = std::size_t{1} << 16;

// The verdicts of the last few files checked whole, by identity and offset:
// the window searches the same glossaries again and again.
class VerdictCache {
public:
    bool Find(const FileIdentity& identity, std::int64_t offset, FileEncoding& verdict)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Verdict& v : verdicts_)
            if (v.identity.Known() && v.identity == identity && v.offset == offset) {
                verdict = v.verdict;
                return true;
            }
        return false;
    }
    void Keep(const FileIdentity& identity, std::int64_t offset, FileEncoding verdict)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        verdicts_[next_] = {identity, offset, verdict};
        next_ = (next_ + 1) % verdicts_.size();
    }

private:
    struct Verdict {
        FileIdentity identity;
        std::int64_t offset = 0;
        FileEncoding verdict = FileEncoding::Cp932;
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
bool CheckFile(int fd, std::int64_t offset, TextJudge& check, bool& whole,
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
    while (!whole && !check.Decided()) {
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
        if (check.AtBoundary()) {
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

// First bytes of UTF-16 without a mark: ASCII in it has a zero byte beside
// every character, on the same side each time. Units of text ASCII (a tab,
// a line end, a printable) with the zero on one side must be half the
// units, or four or more and one in sixteen (Japanese text has its line
// ends and tabs at least); units with the zero on the other side (a
// character U+xx00, rare; binary data has them everywhere) at most one in
// sixteen. Code page 932 and UTF-8 text have no zero bytes, or a few at
// random places.
bool LooksLikeUtf16(std::string_view head, bool& bigEndian)
{
    const std::size_t units = std::min(head.size(), kHeadBytes) / 2;
    if (units < 2)
        return false;
    std::size_t little = 0, big = 0, lowZero = 0, highZero = 0;
    const auto text = [](unsigned char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
    };
    for (std::size_t i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(head[2 * i]);
        const auto b = static_cast<unsigned char>(head[2 * i + 1]);
        little += text(a) && b == 0;
        big += a == 0 && text(b);
        lowZero += a == 0;
        highZero += b == 0;
    }
    const auto enough = [units](std::size_t ascii) {
        return 2 * ascii >= units || (ascii >= 4 && 16 * ascii >= units);
    };
    if (enough(little) && 16 * lowZero <= units) {
        bigEndian = false;
        return true;
    }
    if (enough(big) && 16 * highZero <= units) {
        bigEndian = true;
        return true;
    }
    return false;
}

// Whether the text from offset is ASCII for its first size bytes (or to its
// end or first Ctrl-Z, whichever comes first).
bool AsciiFor(int fd, std::int64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    const std::int64_t got = platform::ReadAt(fd, bytes.data(), size, offset);
    if (got < 0)
        return false;
    const std::size_t n = TextEnd(bytes.data(), static_cast<std::size_t>(got));
    return std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::unique_ptr<TextConverter> EncodingDecision::Converter() const
{
    if (found == FileEncoding::Utf16)
        return std::make_unique<Utf16ToUtf8>(bigEndian);
    if (found == FileEncoding::EucJp)
        return std::make_unique<EucJpToUtf8>();
    return nullptr;
}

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
        if (!utf16Mark)
            LooksLikeUtf16(head, decision.bigEndian); // else little-endian, as Windows writes
    } else if (requested == FileEncoding::Detect) {
        if (utf8Mark) {
            decision.mark = 3;
            found = FileEncoding::Utf8;
        } else if (utf16Mark) {
            decision.mark = kUtf16MarkLength;
            found = FileEncoding::Utf16;
        } else if (LooksLikeUtf16(head, decision.bigEndian)) {
            found = FileEncoding::Utf16;
        } else if (whole) {
            TextJudge judge;
            judge.Feed(head.data(), TextEnd(head.data(), head.size()));
            found = judge.Verdict(true);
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
    FileEncoding verdict = FileEncoding::Cp932;
    if (identity.Known() && Verdicts().Find(identity, offset, verdict)) {
        decision.found = verdict;
        return true;
    }
    // EUC-JP is searched in its UTF-8 copy, made before the search starts:
    // a text whose first bytes go past ASCII is decided now (its whole
    // check would come at once anyway); one whose first kAsciiLook bytes
    // are ASCII may start at once.
    if (pending && AsciiFor(fd, offset, kAsciiLook)) {
        *pending = true;
        decision.found = FileEncoding::Cp932;
        return true;
    }
    return DecideFrom(fd, offset, offset, decision, cancel);
}

bool DecideFrom(int fd, std::int64_t offset, std::int64_t from, EncodingDecision& decision,
                const std::atomic<bool>* cancel)
{
    // ASCII before from: valid in both readings, and no character of
    // several bytes.
    TextJudge check;
    bool whole = false;
    if (!CheckFile(fd, from, check, whole, cancel))
        return false;
    FileEncoding verdict = check.Verdict(whole);
    // Past kAsciiLook bytes of ASCII the search already reads the file where
    // it lies: EUC-JP there is taken for code page 932 (--encoding euc-jp
    // reads it).
    if (verdict == FileEncoding::EucJp && from > offset)
        verdict = FileEncoding::Cp932;
    if (const FileIdentity identity = IdentityOf(fd); identity.Known())
        Verdicts().Keep(identity, offset, verdict);
    decision.found = verdict;
    return true;
}

void KeepAsciiVerdict(int fd, std::int64_t offset)
{
    if (const FileIdentity identity = IdentityOf(fd); identity.Known())
        Verdicts().Keep(identity, offset, FileEncoding::Cp932);
}

} // namespace detail
} // namespace glossik
