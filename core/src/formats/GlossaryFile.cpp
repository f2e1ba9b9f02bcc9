// A tab-separated or CSV glossary, its encoding decided as a term file's is,
// handed to the rules of its form: read whole into a table, or searched.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "encoding/EncodingDecision.h"
#include "encoding/Utf16ToUtf8.h"
#include "formats/TermParser.h"
#include "match/TabSearch.h"
#include "platform/Files.h"
#include "search/SearchRounds.h"
#include "source/ByteSource.h"
#include "source/InputCopy.h"
#include "source/TermFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace glossik {
namespace {

bool ReadAll(int fd, std::string& bytes, const std::atomic<bool>* cancel)
{
    platform::FileStatus st;
    if (platform::StatusOf(fd, st) && st.type == platform::FileType::Regular && st.size > 0)
        bytes.reserve(static_cast<std::size_t>(st.size));
    char block[1 << 16];
    for (;;) {
        // A file that never ends (a kernel file that reports as regular)
        // is read until the search is given up.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return false;
        }
        const std::int64_t got = platform::ReadWaiting(fd, block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

// The text of a file's bytes in the encoding found: the mark skipped,
// UTF-16 turned into UTF-8 (into converted).
std::string_view DecodedText(std::string_view bytes, FileEncoding encoding, std::string& converted,
                             TextEncoding& textEncoding)
{
    const detail::EncodingDecision decision = detail::DecideBytes(bytes, encoding);
    std::string_view text = bytes.substr(std::min(decision.mark, bytes.size()));
    if (decision.found == FileEncoding::Utf16) {
        detail::Utf16ToUtf8 convert(decision.bigEndian);
        convert.Feed(text.data(), text.size(), converted);
        convert.Finish(converted);
        text = converted;
    }
    textEncoding = decision.Text();
    // The first Ctrl-Z ends the text, as it ends a term file's and as the
    // encoding was judged.
    return text.substr(0, detail::TextEnd(text.data(), text.size()));
}

// What is left of the source, whole.
bool ReadAll(detail::ByteSource& source, std::string& bytes)
{
    if (source.Size() > source.Position())
        bytes.reserve(static_cast<std::size_t>(source.Size() - source.Position()));
    char block[1 << 16];
    for (;;) {
        const std::int64_t got = source.Read(block, sizeof block);
        if (got <= 0)
            return got == 0;
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

LoadStatus LoadFrom(int fd, GlossaryFormat format, EntryTable& table, FileEncoding encoding,
                    const std::atomic<bool>* cancel = nullptr)
{
    std::string bytes;
    if (!ReadAll(fd, bytes, cancel)) {
        table.Clear(TextEncoding::Cp932);
        return LoadStatus::ReadError;
    }
    ParseGlossaryBytes(bytes, format, table, encoding);
    return LoadStatus::Loaded;
}

// Searched as a file once its encoding is decided: a regular file where it
// lies, anything else (and UTF-16) in its copy (InputCopy).
LoadStatus SearchFrom(int fd, GlossaryFormat format, SearchState& state,
                      const EntryHitReceiver& receiver, SearchTextHook textFor,
                      FileEncoding encoding, PlacedHits* placed = nullptr)
{
    detail::ByteSource source(fd);
    source.SetCancel(state.Cancel);
    detail::PreparedInput input;
    detail::CopyRules rules;
    rules.crEndsLines = format != GlossaryFormat::Csv; // CSV's reader takes a CR alone itself
    if (const LoadStatus status =
            detail::PrepareInput(source, encoding, rules, state.Cancel, input);
        status != LoadStatus::Loaded)
        return status;
    detail::ByteSource& from = *input.source;
    if (format != GlossaryFormat::Csv)
        return detail::SearchTabFile(from, from.Position(), input.encoding, state, receiver,
                                     textFor, input.copied ? nullptr : placed);
    std::string bytes;
    if (!ReadAll(from, bytes))
        return LoadStatus::ReadError;
    // The first Ctrl-Z ends the text, as it ends a term file's and as the
    // encoding was decided.
    const std::string_view text =
        std::string_view(bytes).substr(0, detail::TextEnd(bytes.data(), bytes.size()));
    return SearchEntryStream(
        input.encoding,
        [&](EntrySink& sink) {
            ParseCsvText(text, sink);
            return LoadStatus::Loaded;
        },
        state, receiver, textFor);
}

} // namespace

void ParseGlossaryBytes(std::string_view bytes, GlossaryFormat format, EntryTable& table,
                        FileEncoding encoding)
{
    std::string converted;
    TextEncoding textEncoding;
    const std::string_view text = DecodedText(bytes, encoding, converted, textEncoding);
    table.Clear(textEncoding);
    table.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                  text.size());
    if (format == GlossaryFormat::Csv)
        ParseCsvText(text, table);
    else
        ParseTabText(text, table);
}

LoadStatus LoadGlossaryFile(const std::string& name, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding, bool regularOnly,
                            const std::atomic<bool>* cancel)
{
    const detail::FileHandle file = detail::OpenTermFile(
        name, regularOnly ? detail::FileKind::RegularOnly : detail::FileKind::Any);
    if (!file) {
        table.Clear(TextEncoding::Cp932);
        return LoadStatus::CannotOpen;
    }
    return LoadFrom(file.get(), format, table, encoding, cancel);
}

LoadStatus LoadGlossaryFile(std::FILE* file, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding)
{
    return LoadFrom(::fileno(file), format, table, encoding);
}

LoadStatus CountGlossaryEntries(const std::string& name, GlossaryFormat format, int64_t& entries,
                                const std::atomic<bool>* cancel)
{
    // Counted as they are parsed, none kept: the text's memory alone.
    struct Counter final : EntrySink {
        int64_t count = 0;
        void Add(std::string_view, std::string_view, std::string_view) override { ++count; }
    } counter;
    entries = 0;
    const detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
    if (!file)
        return LoadStatus::CannotOpen;
    std::string bytes;
    if (!ReadAll(file.get(), bytes, cancel))
        return LoadStatus::ReadError;
    std::string converted;
    TextEncoding textEncoding;
    const std::string_view text = DecodedText(bytes, FileEncoding::Detect, converted, textEncoding);
    if (format == GlossaryFormat::Csv)
        ParseCsvText(text, counter);
    else
        ParseTabText(text, counter);
    entries = counter.count;
    return LoadStatus::Loaded;
}

LoadStatus SearchGlossaryFile(const std::string& name, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor,
                              FileEncoding encoding, bool regularOnly, PlacedHits* placed)
{
    const detail::FileHandle file = detail::OpenTermFile(
        name, regularOnly ? detail::FileKind::RegularOnly : detail::FileKind::Any);
    if (!file)
        return LoadStatus::CannotOpen;
    return SearchFrom(file.get(), format, state, receiver, textFor, encoding, placed);
}

LoadStatus SearchGlossaryFile(std::FILE* file, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor,
                              FileEncoding encoding)
{
    return SearchFrom(::fileno(file), format, state, receiver, textFor, encoding);
}

} // namespace glossik
