#include "source/InputCopy.h"

#include "encoding/EncodingDecision.h"
#include "encoding/Utf16ToUtf8.h"
#include "formats/TermParser.h"
#include "text/LineEnds.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glossik::detail {
namespace {

// Whole pages: some kernel files (/proc/self/pagemap) take no other reads.
constexpr std::size_t kBlock = std::size_t{1} << 17;

// Where the copy goes: the scratch file, or memory once none can be made or
// written.
class CopyTarget {
public:
    enum class Put { Kept, Full, Failed };

    explicit CopyTarget(ScratchFile& scratch) : scratch_(scratch)
    {
        toMemory_ = !scratch_.Open();
        if (toMemory_)
            error_ = errno;
    }

    Put Add(std::string_view bytes)
    {
        if (!toMemory_) {
            // Written out piece by piece, so that a full disk leaves a known part.
            if (scratch_.Write(bytes) && scratch_.Flush()) {
                written_ += bytes.size();
                return Put::Kept;
            }
            error_ = errno;
            // What went out comes back, and the rest stays in memory too.
            std::string back;
            if (written_ + bytes.size() > kCopyInMemory || !scratch_.ReadBack(written_, back)) {
                errno = error_;
                return Put::Failed;
            }
            memory_.Append(back);
            scratch_.Close();
            toMemory_ = true;
        }
        if (memory_.Size() + bytes.size() > kCopyInMemory)
            return Put::Full;
        memory_.Append(bytes);
        return Put::Kept;
    }

    bool InMemory() const { return toMemory_; }
    int Error() const { return error_; }
    HeldBytes TakeMemory() { return std::move(memory_); }

private:
    ScratchFile& scratch_;
    bool toMemory_ = false;
    HeldBytes memory_;
    std::size_t written_ = 0;
    int error_ = 0;
};

// Leaves one zero byte of each run, zeroBefore carrying a run across pieces.
void SqueezeZeros(std::string& text, bool& zeroBefore)
{
    std::size_t to = 0;
    for (const char c : text) {
        if (c == '\0' && zeroBefore)
            continue;
        zeroBefore = c == '\0';
        text[to++] = c;
    }
    text.resize(to);
}

// Whether the first bytes from start show old Mac line ends (LineEnds.h).
bool EndsLinesWithCr(ByteSource& source, std::int64_t start)
{
    char head[kLineEndHead];
    const std::int64_t got = source.Read(head, sizeof head);
    source.Seek(start);
    if (got <= 0)
        return false;
    // The text ends at its first Ctrl-Z, as the readers take it.
    const std::size_t text = TextEnd(head, static_cast<std::size_t>(got));
    return EndsLinesWithCrAlone(std::string_view(head, text));
}

LoadStatus CopyInput(ByteSource& source, const EncodingDecision& decision, std::string raw,
                     bool eof, CopyRules rules, PreparedInput& input)
{
    std::unique_ptr<Utf16ToUtf8> convert;
    if (decision.found == FileEncoding::Utf16)
        convert = std::make_unique<Utf16ToUtf8>(decision.bigEndian);
    const bool judging = decision.found == FileEncoding::Detect;
    TextJudge judge;
    CopyTarget target(input.scratch);
    std::unique_ptr<char[]> block(new char[kBlock]);
    std::string text;
    bool zeroBefore = false;
    bool crBefore = false;
    // Decided on the text's first piece, as for a file read where it lies.
    std::optional<bool> crLines;
    for (;;) {
        if (convert) {
            text.clear();
            convert->Feed(raw.data(), raw.size(), text);
            if (eof)
                convert->Finish(text);
        } else {
            text.swap(raw);
        }
        // The first Ctrl-Z ends the text: nothing after it is read.
        const std::size_t end = TextEnd(text.data(), text.size());
        const bool ended = end < text.size();
        text.resize(end);
        if (rules.squeezeZeros)
            SqueezeZeros(text, zeroBefore);
        // A piece with no line end in it leaves the question open.
        if (rules.crEndsLines && !crLines && text.find_first_of("\r\n") != std::string::npos)
            crLines = EndsLinesWithCrAlone(text);
        if (crLines.value_or(false))
            CrAsLf(text, crBefore);
        if (judging)
            judge.Feed(text.data(), text.size());
        const CopyTarget::Put put = target.Add(text);
        if (put == CopyTarget::Put::Failed)
            return LoadStatus::ScratchError;
        if (put == CopyTarget::Put::Full) {
            if (!rules.streamPastBound) {
                errno = target.Error() ? target.Error() : ENOSPC;
                return LoadStatus::ScratchError;
            }
            // What memory holds comes first, then the rest as it is read;
            // the bytes of this piece were judged already.
            input.copyError = target.Error() ? target.Error() : ENOSPC;
            input.encoding = judging ? judge.Verdict(false) : decision.Text();
            HeldBytes held = target.TakeMemory();
            held.Append(text);
            source.PutBack(std::move(held));
            if (convert)
                source.ConvertUtf16(std::move(convert));
            input.source = &source;
            return LoadStatus::Loaded;
        }
        if (eof || ended)
            break;
        const std::int64_t got = source.Read(block.get(), kBlock);
        if (got < 0)
            return LoadStatus::ReadError;
        eof = got == 0;
        raw.assign(block.get(), static_cast<std::size_t>(got));
    }
    input.encoding = judging ? judge.Verdict(true) : decision.Text();
    input.copied = true;
    if (target.InMemory()) {
        input.copy = std::make_unique<ByteSource>(-1);
        input.copy->HoldBytes(target.TakeMemory());
    } else {
        if (!input.scratch.Rewind())
            return LoadStatus::ScratchError;
        input.copy = std::make_unique<ByteSource>(input.scratch.Descriptor());
    }
    input.source = input.copy.get();
    return LoadStatus::Loaded;
}

} // namespace

LoadStatus PrepareInput(ByteSource& source, FileEncoding requested, CopyRules rules,
                        const std::atomic<bool>* cancel, PreparedInput& input)
{
    input.source = &source;
    const std::int64_t start = source.Position();
    EncodingDecision decision;
    if (source.Regular() && source.Size() > 0) {
        if (!DecideFile(source.Descriptor(), start, requested, decision, cancel,
                        rules.asciiFirst && !rules.crEndsLines ? &input.pending : nullptr))
            return LoadStatus::ReadError;
        input.textStart = start + static_cast<std::int64_t>(decision.mark);
        input.encoding = decision.Text();
        if (!source.Seek(start + static_cast<std::int64_t>(decision.mark)))
            return LoadStatus::ReadError;
        if (decision.found != FileEncoding::Utf16 &&
            !(rules.crEndsLines && EndsLinesWithCr(source, source.Position())))
            return LoadStatus::Loaded;
        source.KeepHoles(); // a UTF-16 text's zero bytes are half its characters
        return CopyInput(source, decision, {}, false, rules, input);
    }
    // Read once: its first bytes show any mark.
    source.KeepHoles();
    std::string head;
    bool eof = false;
    std::unique_ptr<char[]> block(new char[kBlock]);
    while (!eof && head.size() < 3) {
        const std::int64_t got = source.Read(block.get(), kBlock);
        if (got < 0)
            return LoadStatus::ReadError;
        eof = got == 0;
        head.append(block.get(), static_cast<std::size_t>(got));
    }
    DecideByMark(head, requested, false, decision);
    head.erase(0, std::min(decision.mark, head.size()));
    return CopyInput(source, decision, std::move(head), eof, rules, input);
}

} // namespace glossik::detail
