// A TBX glossary searched as it is read: each pass of a search reads it
// again, from its file, or, for input read once, from the copy the first
// pass kept.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "formats/TbxReader.h"
#include "platform/Files.h"
#include "source/ScratchFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace glossik {

LoadStatus SearchTbxFile(const std::string& name, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason)
{
    return SearchEntryStream(
        TextEncoding::Utf8,
        [&](EntrySink& sink) {
            reason.clear();
            return ReadTbxFile(name, options, sink, reason);
        },
        state, receiver, textFor);
}

LoadStatus SearchTbxFile(std::FILE* file, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason, std::string_view taken)
{
    const int fd = platform::DescriptorOf(file);
    // Prefix search makes one pass; the regular one reads the text again
    // for its shorter texts when nothing was found.
    const bool keep = state.PrefixMode == 0;
    detail::ScratchFile scratch;
    std::string held; // where no scratch file can be made
    const bool inMemory = keep && !scratch.Open();
    bool first = true;
    const EntryProducer produce = [&](EntrySink& sink) {
        reason.clear();
        if (std::exchange(first, false)) {
            return detail::ReadTbx(
                [&](char* dst, std::size_t max) {
                    std::int64_t got;
                    if (!taken.empty()) {
                        const std::size_t n = std::min(max, taken.size());
                        std::memcpy(dst, taken.data(), n);
                        taken.remove_prefix(n);
                        got = static_cast<std::int64_t>(n);
                    } else {
                        got = platform::ReadWaiting(fd, dst, max);
                    }
                    if (got <= 0 || !keep)
                        return got;
                    if (inMemory)
                        held.append(dst, static_cast<std::size_t>(got));
                    else if (!scratch.Write(dst, static_cast<std::size_t>(got)))
                        return std::int64_t{-1};
                    return got;
                },
                options, sink, reason);
        }
        if (inMemory)
            return ReadTbxBytes(held, options, sink, reason);
        if (!scratch.Flush()) {
            reason = std::strerror(errno);
            return LoadStatus::ReadError;
        }
        std::int64_t offset = 0;
        return detail::ReadTbx(
            [&](char* dst, std::size_t max) {
                const std::int64_t got = platform::ReadAt(scratch.Descriptor(), dst, max, offset);
                if (got > 0)
                    offset += got;
                return got;
            },
            options, sink, reason);
    };
    return SearchEntryStream(TextEncoding::Utf8, produce, state, receiver, textFor);
}

} // namespace glossik
