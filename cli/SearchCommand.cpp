#include "SearchCommand.h"

#include "BaseFormText.h"
#include "ExitStatus.h"
#include "GlossaryFiles.h"
#include "Output.h"
#include "TerminalText.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/GlossarySearch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace glossik::cli {
namespace {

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

} // namespace

int RunSearch(const Options& options)
{
    if (*options.text == '\0')
        return Fail("the search text is empty");

    std::optional<TerminalText> terminal;
    if (const std::string problem = OpenTerminal(options.raw, terminal); !problem.empty())
        return Fail(problem);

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
    const auto receive = [&](const GlossaryHit& hit) {
        if (options.count)
            return;
        line.clear();
        if (options.raw) {
            line.append(hit.first).append(1, '\t').append(hit.second);
            if (!hit.comment.empty())
                line.append(1, '\t').append(hit.comment);
        } else {
            terminal->Append(hit.first, line, state.Encoding);
            line += '\t';
            terminal->Append(hit.second, line, state.Encoding);
            if (!hit.comment.empty()) {
                line += '\t';
                terminal->Append(hit.comment, line, state.Encoding);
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
    TypedText typed{terminal ? &*terminal : nullptr, options.text};
    const SearchTextHook textFor = options.raw ? SearchTextHook{} : Utf8TextFor(typed);
    // Over several files, a shorter text of the fallback is tried only when
    // no file found anything with the longer one (SearchGlossaries).
    std::vector<GlossaryInput> glossaries;
    for (const std::string& file : files)
        glossaries.push_back(
            GlossaryInput{file, IsStandardInput(file), options.format, options.fileEncoding});
    GlossarySearchOptions search;
    search.detail = options.count ? HitDetail::RowOnly : HitDetail::Fields;
    ParseTbxLanguages(options.languages, search.tbx); // checked with the options
    search.folds = options.folds;
    search.tbx.cp932 = &encoding::DecodeAt;
    BaseFormRound base;
    if (options.baseForms &&
        PrepareBaseFormRound(options.text, terminal ? &*terminal : nullptr, base))
        search.baseForm = &base.text;
    const std::vector<GlossaryOutcome> outcomes =
        SearchGlossaries(glossaries, state, textFor, search, receive);
    int64_t hits = 0;
    bool failed = false;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const GlossaryOutcome& outcome = outcomes[i];
        hits += outcome.handedOn;
        Report(outcome.status, outcome.error, ShownName(files[i]), outcome.reason);
        failed = failed || outcome.status != LoadStatus::Loaded;
    }
    if (options.count)
        Write(std::to_string(hits) + "\n");
    CloseOutput();
    if (failed)
        return kError;
    return hits > 0 ? kFound : kNotFound;
}

} // namespace glossik::cli
