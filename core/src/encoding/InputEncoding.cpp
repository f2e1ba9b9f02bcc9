#include "encoding/InputEncoding.h"

#include "encoding/EncodingDetection.h"
#include "encoding/Utf16ToUtf8.h"
#include "formats/TermParser.h"
#include "source/TermFile.h"

#include <string>
#include <string_view>

namespace glossik::detail {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;

// Reads input that cannot be read again until size bytes are in head or it
// ends; false on a read error.
bool ReadHead(ByteSource& source, std::string& head, std::size_t size, bool& eof)
{
    char block[4096];
    while (!eof && head.size() < size) {
        const std::int64_t got = source.Read(block, sizeof block);
        if (got < 0)
            return false;
        eof = got == 0;
        head.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// Turns UTF-16 into UTF-8 whole, in a scratch file the search then reads as
// any regular file. head holds what was read of a pipe already.
LoadStatus SpoolUtf16(ByteSource& source, std::int64_t start, const std::string& head,
                      std::size_t markLength, bool bigEndian, bool eof, PreparedInput& input)
{
    ScratchFile& scratch = input.scratch;
    input.encoding = TextEncoding::Utf8;
    if (!scratch.Open()) {
        // No place for the copy: the text is turned into UTF-8 as it is
        // read, once, as a pipe is.
        if (source.Regular()) {
            if (!source.Seek(start + static_cast<std::int64_t>(markLength)))
                return LoadStatus::ReadError;
            source.ConvertUtf16(bigEndian, {});
        } else {
            source.ConvertUtf16(bigEndian, head.substr(markLength));
        }
        return LoadStatus::Loaded;
    }
    source.KeepHoles();
    if (source.Regular() && !source.Seek(start + static_cast<std::int64_t>(markLength)))
        return LoadStatus::ReadError;
    auto convert = std::make_unique<Utf16ToUtf8>(bigEndian);
    std::string out;
    if (!source.Regular())
        convert->Feed(head.data() + markLength, head.size() - markLength, out);
    std::unique_ptr<char[]> block(new char[kBlock]);
    std::size_t written = 0;
    for (;;) {
        // Written out piece by piece, so that a full disk leaves a known part.
        if (!scratch.Write(out) || !scratch.Flush()) {
            // What went out comes back, and the rest is turned into UTF-8 as
            // it is read.
            std::string converted;
            if (!scratch.ReadBack(written, converted))
                return LoadStatus::ScratchError;
            converted += out;
            scratch.Close();
            source.ConvertUtf16(std::move(convert), std::move(converted));
            return LoadStatus::Loaded;
        }
        written += out.size();
        out.clear();
        if (eof)
            break;
        const std::int64_t got = source.Read(block.get(), kBlock);
        if (got < 0)
            return LoadStatus::ReadError;
        eof = got == 0;
        if (eof)
            convert->Finish(out);
        else
            convert->Feed(block.get(), static_cast<std::size_t>(got), out);
    }
    if (!scratch.Rewind())
        return LoadStatus::ScratchError;
    input.spooled = std::make_unique<ByteSource>(scratch.Descriptor());
    input.source = input.spooled.get();
    return LoadStatus::Loaded;
}

// A pipe is read once: what it holds is kept until its encoding shows, and
// handed out again from there. An endless or huge input that stays valid
// UTF-8 (zero bytes, ASCII) is judged on its first 64 MiB: UTF-8 if they hold
// a multi-byte character; ASCII reads the same either way. The first
// megabyte stays in memory, the rest goes to a scratch file, or stays in
// memory too where none can be written.
LoadStatus JudgePipe(ByteSource& source, std::string head, bool eof, PreparedInput& input)
{
    constexpr std::int64_t kJudgedWithin = std::int64_t{64} << 20;
    constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;
    ScratchFile& scratch = input.scratch;
    Utf8Check check;
    auto feed = [&](std::string_view bytes) {
        const std::size_t n = TextEnd(bytes.data(), bytes.size());
        check.Feed(bytes.data(), n);
        return n < bytes.size(); // Ctrl-Z: the text ends here
    };
    bool textEnded = feed(head);
    std::int64_t judged = static_cast<std::int64_t>(head.size());
    std::size_t spilled = 0; // the first bytes, written out to the scratch file
    bool memoryOnly = false;
    while (check.Valid() && !textEnded && !eof && judged < kJudgedWithin) {
        const std::size_t had = head.size();
        if (!ReadHead(source, head, had + kBlock, eof))
            return LoadStatus::ReadError;
        judged += static_cast<std::int64_t>(head.size() - had);
        textEnded = feed(std::string_view(head).substr(had));
        if (head.size() < kHeldInMemory || memoryOnly)
            continue;
        if (!scratch.IsOpen() && !scratch.Open()) {
            memoryOnly = true;
        } else if (scratch.Write(head) && scratch.Flush()) {
            spilled += head.size();
            head.clear();
        } else {
            // A full disk: what went out comes back, and the rest stays here.
            std::string all;
            if (!scratch.ReadBack(spilled, all))
                return LoadStatus::ScratchError;
            head.insert(0, all);
            spilled = 0;
            scratch.Close();
            memoryOnly = true;
        }
    }
    const bool judgedEarly = check.Valid() && !textEnded && !eof;
    input.encoding = Utf8Verdict(check, !judgedEarly);
    if (spilled == 0) {
        source.PutBack(std::move(head));
        return LoadStatus::Loaded;
    }
    if (!scratch.Rewind())
        return LoadStatus::ScratchError;
    source.PutBack(std::move(head), scratch.Descriptor());
    return LoadStatus::Loaded;
}

} // namespace

LoadStatus PrepareInput(ByteSource& source, FileEncoding requested, PreparedInput& input)
{
    input.source = &source;
    const std::int64_t start = source.Position();
    std::string head;
    bool eof = false;
    if (source.Regular())
        ReadMark(source.Descriptor(), start, head);
    else if (!ReadHead(source, head, 3, eof))
        return LoadStatus::ReadError;
    std::size_t markLength = 0;
    bool bigEndian = false;
    const FileEncoding found =
        ResolveMark(head, requested, !source.Regular() && eof, markLength, bigEndian);
    if (found == FileEncoding::Utf16)
        return SpoolUtf16(source, start, head, markLength, bigEndian, eof, input);
    if (found == FileEncoding::Detect && source.Regular()) {
        // The first bytes decide most files; any other is searched in the
        // encoding they suggest while the rest is checked as it is read.
        Utf8Check check;
        bool whole = false;
        if (!CheckRegular(source.Descriptor(), start, check, kJudgedAhead, whole))
            return LoadStatus::ReadError;
        input.guessed = check.Valid() && !whole;
        input.encoding = Utf8Verdict(check, !input.guessed);
        return LoadStatus::Loaded;
    }
    if (found == FileEncoding::Detect)
        return JudgePipe(source, std::move(head), eof, input);
    input.encoding = found == FileEncoding::Cp932 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    if (source.Regular()) {
        if (markLength != 0 && !source.Seek(start + static_cast<std::int64_t>(markLength)))
            return LoadStatus::ReadError;
    } else {
        head.erase(0, markLength);
        source.PutBack(std::move(head));
    }
    return LoadStatus::Loaded;
}

} // namespace glossik::detail
