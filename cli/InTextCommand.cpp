/*
 * Lists the glossary entries whose source occurs in a given text. The text is read and converted
 * once, then the glossaries are taken in order: each is loaded into a table with an index,
 * directly or through the cache, and the index is asked for the terms found in the text. A
 * glossary that fails is reported and passed over, and the exit status is decided after the last
 * one.
 */
#include "InTextCommand.h"

#include "BaseFormText.h"
#include "ExitStatus.h"
#include "GlossaryFiles.h"
#include "Output.h"
#include "TerminalText.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/IndexCache.h"
#include "glossik/TermIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::cli {
namespace {

// Counts characters of a text from its start, forward only: the listed
// entries come by offset, so the count never walks back.
class CharCounter {
public:
    CharCounter(std::string_view text, TextEncoding encoding) : text_(text), encoding_(encoding) {}
    std::size_t CharsTo(std::size_t offset)
    {
        // An offset before the last one restarts the count from the beginning, so order matters
        // for speed and not for the result.
        if (offset < byte_) {
            byte_ = 0;
            chars_ = 0;
        }
        // In UTF-8 "aあb", offset 4 is reached by steps of 1 and 3 bytes, which gives 2 characters.
        for (; byte_ < offset; ++chars_)
            byte_ += Width(byte_);
        return chars_;
    }
    std::size_t CharsIn(std::size_t offset, std::size_t length) const
    {
        std::size_t n = 0;
        for (std::size_t i = offset; i < offset + length; ++n)
            i += Width(i);
        return n;
    }

private:
    std::size_t Width(std::size_t i) const
    {
        const auto b = static_cast<unsigned char>(text_[i]);
        // A lead byte that ends the text counts as one character, so the walk never steps past the
        // end.
        if (encoding_ == TextEncoding::Cp932)
            return cp932::IsLeadByte(b) && i + 1 < text_.size() ? 2 : 1;
        // The width is at least 1 even for a stray byte, which keeps the counting loops moving.
        std::size_t n = 1;
        while (n < 4 && i + n < text_.size() &&
               utf8::IsContinuation(static_cast<unsigned char>(text_[i + n])))
            ++n;
        return n;
    }
    std::string_view text_;
    TextEncoding encoding_;
    std::size_t byte_ = 0, chars_ = 0;
};

// A text is a document, not a stream: one longer than this, an endless
// input too, is refused before it takes the memory.
constexpr std::size_t kLongestInputText = std::size_t{64} << 20;

// Everything besides the file that shapes its entries and their index, for
// the cache's key.
std::string CacheOptions(GlossaryFormat format, const Options& options, bool asUtf8)
{
    // Whatever changes the entries or the index has to appear in this string, or an index built
    // under other settings would be taken for this one. Base forms are absent because a search
    // that uses them bypasses the cache.
    return "glossik-search " GLOSSIK_VERSION " form=" + std::to_string(static_cast<int>(format)) +
           " encoding=" + std::to_string(static_cast<int>(options.fileEncoding)) +
           " languages=" + options.languages + " utf8=" + (asUtf8 ? "1" : "0") +
           " walk=" + std::to_string(TermIndex::kWalkedBytes) + " folds=" + FoldList(options.folds);
}

} // namespace

int RunInText(const Options& options)
{
    std::vector<std::string> files{options.file};
    files.insert(files.end(), options.moreFiles.begin(), options.moreFiles.end());
    const bool textFromInput = std::string_view(options.text) == "-";
    // The stream can be read only once, so whichever came second would find it empty.
    if (textFromInput && std::any_of(files.begin(), files.end(), IsStandardInput))
        return Fail("standard input cannot be both the text and a glossary");

    std::optional<TerminalText> terminal;
    if (const std::string problem = OpenTerminal(options.raw, terminal); !problem.empty())
        return Fail(problem);

    std::string given =
        textFromInput ? StandardInputBytes(kLongestInputText) : std::string(options.text);
    // A read that broke off may have left part of the text, and a search of that part would pass
    // for a full answer.
    if (textFromInput && std::ferror(stdin))
        return Fail("cannot read the text from standard input");
    if (given.size() > kLongestInputText)
        return Fail("the text from standard input is longer than 64 MiB");
    if (terminal) {
        std::optional<std::string> utf8 = terminal->Utf8Of(given);
        if (!utf8)
            return Fail("the text is not valid " + terminal->CharsetName());
        // From here on given is what the offsets refer to and what the character counter views, so
        // it must stay unchanged until the loop ends.
        given = std::move(*utf8);
    }

    TbxOptions tbx;
    ParseTbxLanguages(options.languages, tbx); // checked with the options
    tbx.cp932 = &encoding::DecodeAt;

    TermIndexOptions compared;
    compared.folds = options.folds;
    // Asked once, before the files, so the notice about missing analysers appears a single time.
    // When they cannot run the flag stays false, and the glossaries go through the cache as in an
    // exact search.
    compared.baseForms = options.baseForms && BaseFormsReady();

    // Nothing below returns before CloseOutput: a file that fails sets the flag and the loop goes
    // on.
    BufferOutput();
    bool failed = false;
    std::size_t listed = 0;
    std::string line;
    const std::string cacheFolder = IndexCacheFolder();
    for (const std::string& file : files) {
        EntryTable table;
        TermIndex index;
        std::string reason;
        // Cleared for each file, so an error left by an earlier one is not reported against this
        // one.
        errno = 0;
        const std::string bytes = IsStandardInput(file) ? StandardInputBytes() : std::string();
        ForeignContent foreign = ForeignContent::None;
        const GlossaryFormat format = FormatFor(options, file, bytes, foreign);
        // The text, taken in UTF-8 from the terminal, is compared and its
        // offsets counted in one encoding; the fields shown are the file's own.
        const auto build = [&terminal, &compared](const EntryTable& entries, TermIndex& built) {
            if (terminal)
                built.BuildAsUtf8(entries, &encoding::AppendUtf8, compared);
            else
                built.Build(entries, compared);
        };
        const auto read = [&](EntryTable& entries) {
            return ReadGlossaryEntries(file, format, entries, options.fileEncoding, tbx, &reason);
        };
        LoadStatus status;
        // TBX is exempt here: its content goes on to the reader, which gives its own reason when
        // it fails.
        if (foreign != ForeignContent::None && format != GlossaryFormat::Tbx) {
            status = LoadStatus::ReadError; // never listed as terms
            reason = ForeignContentReason(foreign);
        } else if (IsStandardInput(file)) {
            status = std::ferror(stdin)
                         ? LoadStatus::ReadError
                         : ReadGlossaryEntryBytes(bytes, format, table, options.fileEncoding, tbx,
                                                  &reason);
            if (status == LoadStatus::Loaded)
                build(table, index);
        } else if (compared.baseForms) {
            // The cache keeps the exact index only: base forms are found afresh.
            status = read(table);
            if (status == LoadStatus::Loaded)
                build(table, index);
        } else {
            // read and build are handed over as callbacks so that the cache can do the work itself
            // when it has no usable index; table and index are the results either way.
            status = ReadThroughCache(cacheFolder, file,
                                      CacheOptions(format, options, terminal.has_value()), read,
                                      build, table, index);
        }
        if (status == LoadStatus::CannotOpen && IsStream(file)) {
            // The loaders take regular files only, so that a FIFO with no
            // writer never holds the command: said so, where errno alone
            // would read "Invalid argument".
            Fail("cannot read term file " + ShownName(file) +
                 ": not a regular file; a FIFO or a device is read as standard input (--file - <" +
                 file + ")");
            failed = true;
            continue;
        }
        if (status != LoadStatus::Loaded) {
            Report(status, errno, ShownName(file), reason);
            failed = true;
            continue;
        }
        const std::vector<ListedTerm> terms = index.List(given, options.all);
        // Adds up over the files, so a term found in two glossaries counts twice.
        listed += terms.size();
        if (options.count) {
            if (options.withFilename)
                Write(LineName(file) + "\t" + std::to_string(terms.size()) + "\n");
            continue;
        }
        // Made anew for each glossary because the index decides which encoding the text is
        // measured in.
        CharCounter counter(given, index.Encoding());
        for (const ListedTerm& term : terms) {
            line.clear();
            if (options.withFilename)
                line.append(LineName(file)).append(1, '\t');
            // Positions are written in characters, not bytes: in UTF-8 "aあb", the term "あ" at byte
            // 1 with length 3 is written as 1 and 1.
            if (options.offsets) {
                line += std::to_string(counter.CharsTo(term.at.offset));
                line += '\t';
                line += std::to_string(counter.CharsIn(term.at.offset, term.at.length));
                line += '\t';
            }
            const std::string_view fields[] = {table.First(term.entry), table.Second(term.entry),
                                               table.Comment(term.entry)};
            for (std::size_t k = 0; k < 3; ++k) {
                // An empty comment drops its tab too, while an empty second field keeps its own,
                // so a comment is always the third field.
                if (k == 2 && fields[k].empty())
                    break;
                if (k > 0)
                    line += '\t';
                if (terminal)
                    terminal->Append(fields[k], line, table.Encoding());
                else
                    line += fields[k];
            }
            line += '\n';
            if (terminal)
                WriteText(line);
            else
                Write(line);
        }
    }
    if (options.count && !options.withFilename)
        Write(std::to_string(listed) + "\n");
    CloseOutput();
    // An error outranks a match: with one glossary unreadable and terms found in another, the
    // lines are written but the status is still 2.
    if (failed)
        return kError;
    return listed > 0 ? kFound : kNotFound;
}

} // namespace glossik::cli
