#include "SearchCommand.h"

#include "ExitStatus.h"
#include "Output.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/Scratch.h"
#include "platform/Terminal.h"

namespace glossik::cli {
namespace {

// "-" is standard input, as for other tools; a file of that name can be
// given as "./-".
bool IsStandardInput(const std::string& file)
{
    return file == "-";
}

std::string ShownName(const std::string& file)
{
    return IsStandardInput(file) ? std::string("standard input") : "'" + file + "'";
}

// Hits appended to the file being read would be read again, and found
// again, for as long as the disk lasts.
bool HitsWouldFeedTermFile(const Options& options)
{
    platform::FileStatus in;
    platform::FileStatus out;
    const bool inputKnown = IsStandardInput(options.file)
                                ? platform::StatusOf(platform::DescriptorOf(stdin), in)
                                : platform::StatusOfName(options.file, in);
    return !options.count && inputKnown && in.type == platform::FileType::Regular &&
           platform::StatusOf(platform::DescriptorOf(stdout), out) && in.device == out.device &&
           in.inode == out.inode;
}

struct TypedText {
    TerminalText* terminal;
    const char* text;
};

// The typed text again for a UTF-8 file, once the file has shown that it is
// one; `typed` outlives the search.
SearchTextHook Utf8TextFor(TypedText& typed)
{
    SearchTextHook textFor;
    textFor.context = &typed;
    textFor.call = [](void* context, TextEncoding encoding, SearchState& s) {
        const auto* t = static_cast<const TypedText*>(context);
        if (encoding == TextEncoding::Utf8)
            s.SearchText = t->terminal->SearchText(t->text, encoding).value_or(std::string());
    };
    return textFor;
}

// The exit status of a search that ran to its end or to an error; `error` is
// errno as the search left it.
int Conclude(LoadStatus status, int error, const std::string& shown, const SearchState& state,
             bool count)
{
    switch (status) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotOpen:
        return Fail("cannot open term file " + shown + ": " +
                    (error ? std::strerror(error) : "not a readable file"));
    case LoadStatus::ReadError:
        // The hits before the error have been written: they stand, but the
        // search is not complete.
        CloseOutput();
        return Fail("cannot read term file " + shown + ": " + std::strerror(error));
    case LoadStatus::ScratchError:
        CloseOutput();
        return Fail("cannot write the search's scratch file in " + platform::ScratchFolder() +
                    ": " + std::strerror(error));
    }
    if (count)
        Write(std::to_string(state.HitCount) + "\n");
    CloseOutput();
    return state.HitCount > 0 ? kFound : kNotFound;
}

} // namespace

int RunSearch(const Options& options)
{
    if (*options.text == '\0')
        return Fail("the search text is empty");

    // The terminal's character set matters only when converting: --raw
    // leaves the locale alone.
    std::optional<TerminalText> terminal;
    if (!options.raw) {
        terminal.emplace();
        // A term file must not drive the terminal; a pipe or a file gets the
        // bytes as they are.
        terminal->ShowControls(platform::OutputIsTerminal());
    }
    if (terminal && !terminal->IsValid())
        return Fail("this system cannot convert the terminal's character set '" +
                    terminal->CharsetName() + "'");

    SearchState state;
    state.PrefixMode = options.prefix ? 1 : 0;
    if (options.raw) {
        state.SearchText = options.text;
    } else if (auto converted = terminal->SearchText(options.text)) {
        // Checked here, so that a text the terminal cannot hold is an error
        // before anything is read; a UTF-8 file's form is made once the
        // file's encoding is known.
        state.SearchText = std::move(*converted);
    } else {
        return Fail("the search text is not valid " + terminal->CharsetName());
    }

    BufferOutput();
    std::string line;
    errno = 0;
    auto receive = [&](int64_t, std::string_view left, std::string_view right) {
        if (options.count)
            return;
        line.clear();
        if (options.raw) {
            line.append(left).append(1, '\t').append(right);
        } else {
            terminal->Append(left, line, state.Encoding);
            line += '\t';
            terminal->Append(right, line, state.Encoding);
        }
        line += '\n';
        if (options.raw)
            Write(line);
        else
            WriteText(line);
    };
    const std::string& file = options.file;
    const std::string shown = ShownName(file);
    if (HitsWouldFeedTermFile(options))
        return Fail("the term file " + shown + " is also the output");
    const auto detail = options.count ? HitDetail::RowOnly : HitDetail::Fields;
    TypedText typed{terminal ? &*terminal : nullptr, options.text};
    const SearchTextHook textFor = options.raw ? SearchTextHook{} : Utf8TextFor(typed);
    const auto status =
        IsStandardInput(file)
            ? SearchTermFile(stdin, state, receive, detail, options.fileEncoding, textFor)
            : SearchTermFile(file, state, receive, detail, options.fileEncoding, textFor);
    const int error = errno;
    return Conclude(status, error, shown, state, options.count);
}

} // namespace glossik::cli
