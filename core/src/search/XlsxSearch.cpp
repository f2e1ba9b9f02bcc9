// An XLSX workbook searched as it is read: each pass of a search reads it
// again, from its file or, for standard input, from the scratch copy made
// first (a zip archive is read from its end, so nothing can be streamed).

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "formats/XlsxReader.h"
#include "platform/Files.h"
#include "source/ScratchFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace glossik {

LoadStatus SearchXlsxFile(const std::string& name, SearchState& state,
                          const EntryHitReceiver& receiver, SearchTextHook textFor,
                          std::string& reason)
{
    return SearchEntryStream(
        TextEncoding::Utf8,
        [&](EntrySink& sink) {
            reason.clear();
            return ReadXlsxFile(name, sink, reason);
        },
        state, receiver, textFor);
}

LoadStatus SearchXlsxFile(std::FILE* file, SearchState& state, const EntryHitReceiver& receiver,
                          SearchTextHook textFor, std::string& reason, std::string_view taken)
{
    // No workbook of terms comes near this; a larger input is no glossary.
    constexpr std::uint64_t kLargest = std::uint64_t{1} << 30;
    detail::ScratchFile scratch;
    if (!scratch.Open())
        return LoadStatus::ScratchError;
    const int fd = platform::DescriptorOf(file);
    std::vector<char> piece(std::size_t{1} << 16);
    // What was taken from it to judge its form comes first.
    if (!scratch.Write(taken.data(), taken.size()))
        return LoadStatus::ScratchError;
    std::uint64_t copied = taken.size();
    for (;;) {
        const std::int64_t got = platform::ReadWaiting(fd, piece.data(), piece.size());
        if (got < 0) {
            reason = std::strerror(errno);
            return LoadStatus::ReadError;
        }
        if (got == 0)
            break;
        copied += static_cast<std::uint64_t>(got);
        if (copied > kLargest) {
            errno = EFBIG;
            reason = "a workbook on standard input larger than 1 GiB";
            return LoadStatus::ReadError;
        }
        if (!scratch.Write(piece.data(), static_cast<std::size_t>(got)))
            return LoadStatus::ScratchError;
    }
    if (!scratch.Flush())
        return LoadStatus::ScratchError;
    return SearchEntryStream(
        TextEncoding::Utf8,
        [&](EntrySink& sink) {
            reason.clear();
            return detail::ReadXlsx(scratch.Descriptor(), sink, reason);
        },
        state, receiver, textFor);
}

} // namespace glossik
