#include "SearchCommand.h"

#include "ExitStatus.h"
#include "Output.h"
#include "TerminalText.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/Glossary.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
bool HitsWouldFeedTermFile(const Options& options, const std::string& file)
{
    platform::FileStatus in;
    platform::FileStatus out;
    const bool inputKnown = IsStandardInput(file)
                                ? platform::StatusOf(platform::DescriptorOf(stdin), in)
                                : platform::StatusOfName(file, in);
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

// Reports a file's search that ended in an error; `error` is errno as the
// search left it, `reason` what a TBX reader found wrong. The hits written
// before a read error stand, but that file's search is not complete.
void Report(LoadStatus status, int error, const std::string& shown, const std::string& reason)
{
    switch (status) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotOpen:
        Fail("cannot open term file " + shown + ": " +
             (error ? std::strerror(error) : "not a readable file"));
        break;
    case LoadStatus::ReadError:
        Fail("cannot read term file " + shown + ": " +
             (reason.empty() ? std::string(std::strerror(error)) : reason));
        break;
    case LoadStatus::ScratchError:
        Fail("cannot write the search's scratch file in " + platform::ScratchFolder() + ": " +
             std::strerror(error));
        break;
    }
}

// The form a file is read in: as --format says, else by its name and first
// bytes; standard input is the term file unless told otherwise.
GlossaryFormat FormatFor(const Options& options, const std::string& file)
{
    if (options.format != GlossaryFormat::Detect)
        return options.format;
    return IsStandardInput(file) ? GlossaryFormat::Plain : FormatOfFile(file);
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
    const std::string typedText = state.SearchText;
    std::string line;
    std::string_view comment;
    auto receive = [&](int64_t, std::string_view left, std::string_view right) {
        if (options.count)
            return;
        line.clear();
        if (options.raw) {
            line.append(left).append(1, '\t').append(right);
            if (!comment.empty())
                line.append(1, '\t').append(comment);
        } else {
            terminal->Append(left, line, state.Encoding);
            line += '\t';
            terminal->Append(right, line, state.Encoding);
            if (!comment.empty()) {
                line += '\t';
                terminal->Append(comment, line, state.Encoding);
            }
        }
        line += '\n';
        if (options.raw)
            Write(line);
        else
            WriteText(line);
    };
    std::vector<std::string> files{options.file};
    files.insert(files.end(), options.moreFiles.begin(), options.moreFiles.end());
    for (const std::string& file : files)
        if (HitsWouldFeedTermFile(options, file))
            return Fail("the term file " + ShownName(file) + " is also the output");
    const auto detail = options.count ? HitDetail::RowOnly : HitDetail::Fields;
    TypedText typed{terminal ? &*terminal : nullptr, options.text};
    const SearchTextHook textFor = options.raw ? SearchTextHook{} : Utf8TextFor(typed);
    const EntryHitReceiver withComment = [&](int64_t row, std::string_view left,
                                             std::string_view right, std::string_view note) {
        comment = note;
        receive(row, left, right);
    };
    struct Failure {
        LoadStatus status;
        int error;
        std::string file, reason;
    };
    std::vector<Failure> failures;
    // Each file is a search of its own, from the typed text, in the file's
    // encoding.
    auto searchFile = [&](const std::string& file) {
        state.SearchText = typedText;
        state.HitCount = 0;
        const GlossaryFormat format = FormatFor(options, file);
        std::string reason;
        errno = 0;
        LoadStatus status;
        if (format == GlossaryFormat::Plain) {
            comment = {};
            status =
                IsStandardInput(file)
                    ? SearchTermFile(stdin, state, receive, detail, options.fileEncoding, textFor)
                    : SearchTermFile(file, state, receive, detail, options.fileEncoding, textFor);
        } else if (format != GlossaryFormat::Tbx) {
            status = IsStandardInput(file)
                         ? SearchGlossaryFile(stdin, format, state, withComment, textFor,
                                              options.fileEncoding)
                         : SearchGlossaryFile(file, format, state, withComment, textFor,
                                              options.fileEncoding, false);
            comment = {};
        } else {
            TbxOptions tbx;
            ParseTbxLanguages(options.languages, tbx); // checked with the options
            tbx.cp932 = &encoding::DecodeAt;
            status = IsStandardInput(file)
                         ? SearchTbxFile(stdin, tbx, state, withComment, textFor, reason)
                         : SearchTbxFile(file, tbx, state, withComment, textFor, reason);
            comment = {};
        }
        if (status != LoadStatus::Loaded)
            failures.push_back({status, errno, ShownName(file), reason});
        return state.HitCount;
    };
    // Over several files, the regular search tries a shorter text only when
    // no file found anything with the longer one, so that no file's loose
    // hits stand beside another's exact ones. Standard input cannot be read
    // again: with it, each file takes its own steps.
    const bool inStep = !options.prefix && files.size() > 1 &&
                        std::none_of(files.begin(), files.end(), IsStandardInput);
    int64_t hits = 0;
    for (int steps = inStep ? 0 : 2; steps <= 2; ++steps) {
        state.FallbackSteps = steps;
        failures.clear();
        hits = 0;
        for (const std::string& file : files)
            hits += searchFile(file);
        if (hits > 0)
            break;
    }
    state.FallbackSteps = 2;
    for (const Failure& f : failures)
        Report(f.status, f.error, f.file, f.reason);
    const bool failed = !failures.empty();
    if (options.count)
        Write(std::to_string(hits) + "\n");
    CloseOutput();
    if (failed)
        return kError;
    return hits > 0 ? kFound : kNotFound;
}

} // namespace glossik::cli
