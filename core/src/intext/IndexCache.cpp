/*
 * Keeps a glossary's entries and their term index in one cache file, so that a later use of the
 * unchanged glossary needs neither parsing nor building. ReadThroughCache takes the glossary's
 * identity, tries the cache file for it, and otherwise calls the caller's read and build and
 * writes the result back. CacheBytes and FromCache must keep the same fields in the same order.
 * Trouble with the cache is told through CacheUse and does not change the status returned.
 */
#include "glossik/IndexCache.h"

#include "intext/CacheBytes.h"
#include "source/TermFile.h"

#include "platform/CacheFiles.h"

#include <cerrno>
#include <cstdio>
#include <limits>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace glossik {
namespace {

// The layout below, the index's (TermIndex::AppendBytes) and the rules
// that shape an index: a change to any of them is a new version.
constexpr char kMagic[8] = {'G', 'L', 'S', 'K', 'T', 'I', 'X', '\n'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kChecksumBytes = sizeof(std::uint64_t);
// Far beyond any glossary's cache; a file bigger than this is not read.
constexpr std::size_t kMostBytes = std::size_t{4} << 30;

// One cache file for each glossary file (wherever it is named from) and
// each way of reading it.
std::string CachePath(const std::string& folder, const detail::FileIdentity& file,
                      const std::string& options)
{
    // The zero byte keeps the options apart from the device number: without it, options "a1" with
    // device 2 and options "a" with device 12 would make the same key.
    std::string key = options;
    key.push_back('\0');
    key += std::to_string(file.device) + ':' + std::to_string(file.inode);
    char name[64];
    // The name leaves out size and times, so a changed glossary replaces its own cache file. Two
    // keys with the same hash would share a file, but FromCache compares the full identity and
    // options, so that costs only a rebuild.
    std::snprintf(name, sizeof name, "/intext-%016llx.idx",
                  static_cast<unsigned long long>(XXH3_64bits(key.data(), key.size())));
    return folder + name;
}

void WriteIdentity(detail::ByteWriter& w, const detail::FileIdentity& file)
{
    w.U64(file.device);
    w.U64(file.inode);
    w.U64(static_cast<std::uint64_t>(file.size));
    w.U64(static_cast<std::uint64_t>(file.modified));
    w.U64(static_cast<std::uint64_t>(file.changed));
    w.U64(file.head);
}

// Past the end of the bytes the reader gives zeros, so the result counts only once the caller has
// asked Ok().
detail::FileIdentity ReadIdentity(detail::ByteReader& r)
{
    detail::FileIdentity file;
    file.device = r.U64();
    file.inode = r.U64();
    file.size = static_cast<std::int64_t>(r.U64());
    file.modified = static_cast<std::int64_t>(r.U64());
    file.changed = static_cast<std::int64_t>(r.U64());
    file.head = r.U64();
    return file;
}

std::string CacheBytes(const detail::FileIdentity& file, const std::string& options,
                       const EntryTable& table, const TermIndex& index)
{
    std::string out(kMagic, sizeof kMagic);
    detail::ByteWriter w(out);
    w.U32(kVersion);
    WriteIdentity(w, file);
    w.Text(options);
    w.U8(table.Encoding() == TextEncoding::Utf8 ? 1 : 0);
    w.U64(table.Size());
    for (std::size_t i = 0; i < table.Size(); ++i) {
        w.Text(table.First(i));
        w.Text(table.Second(i));
        w.Text(table.Comment(i));
    }
    std::string indexBytes;
    index.AppendBytes(indexBytes);
    // Stored behind its length, so that FromBytes gets just the index's bytes and can insist on
    // reaching their end.
    w.Text(indexBytes);
    // The hash is worked out before its own bytes are appended, so it covers everything from the
    // magic to the index.
    w.U64(XXH3_64bits(out.data(), out.size()));
    return out;
}

// The entries and the index the cache holds for the file as it is now;
// false when it holds anything else.
bool FromCache(std::string_view bytes, const detail::FileIdentity& file, const std::string& options,
               EntryTable& table, TermIndex& index)
{
    // The size is checked first, since the checksum's length is subtracted from it below.
    if (bytes.size() < sizeof kMagic + kChecksumBytes ||
        bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
        return false;
    const std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
    detail::ByteReader tail(bytes.substr(body.size()));
    if (tail.U64() != XXH3_64bits(body.data(), body.size()))
        return false;
    detail::ByteReader r(body.substr(sizeof kMagic));
    // The reads run from left to right in the order they were written. Ok() comes last because a
    // reader that has failed gives zeros and empty text, which could match by chance.
    if (r.U32() != kVersion || !(ReadIdentity(r) == file) || r.Text() != options || !r.Ok())
        return false;
    const std::uint8_t encoding = r.U8();
    const std::uint64_t count = r.U64();
    // Each entry takes at least its three lengths.
    if (!r.Ok() || encoding > 1 || count > body.size() / (3 * sizeof(std::uint64_t)))
        return false;
    // From here on the table is changed, so a later failure has to clear it.
    table.Clear(encoding ? TextEncoding::Utf8 : TextEncoding::Cp932);
    table.Reserve(count, body.size());
    for (std::uint64_t i = 0; i < count && r.Ok(); ++i) {
        const std::string_view first = r.Text();
        const std::string_view second = r.Text();
        const std::string_view comment = r.Text();
        if (first.size() > std::numeric_limits<std::uint32_t>::max() ||
            second.size() > std::numeric_limits<std::uint32_t>::max())
            r.Fail();
        if (r.Ok())
            table.Add(first, second, comment);
    }
    const std::string_view indexBytes = r.Text();
    // FromBytes empties the index itself when it fails, so only the table is cleared here.
    if (!r.Ok() || !r.AtEnd() || !index.FromBytes(indexBytes, table.Size())) {
        table.Clear(TextEncoding::Cp932);
        return false;
    }
    return true;
}

} // namespace

std::string IndexCacheFolder()
{
    return platform::CacheFolder();
}

// Gives back Loaded with both table and index filled, or the read's failure with both emptied. An
// empty folder turns the cache off, and use may be null.
LoadStatus ReadThroughCache(const std::string& folder, const std::string& name,
                            const std::string& options,
                            const std::function<LoadStatus(EntryTable&)>& read,
                            const std::function<void(const EntryTable&, TermIndex&)>& build,
                            EntryTable& table, TermIndex& index, CacheUse* use)
{
    CacheUse ignored;
    CacheUse& told = use ? *use : ignored;
    told = {};
    // The identity is taken before the read, as the kept index takes it: a
    // change during the read shows at the next use as another identity.
    detail::FileIdentity file;
    if (detail::FileHandle handle = detail::OpenTermFile(name, detail::FileKind::RegularOnly))
        file = detail::IdentityOf(handle.get());
    std::string path;
    // The path stays empty unless the identity is known and the folder is given and accepted, and
    // an empty path also skips the write below.
    if (file.Known() && !folder.empty()) {
        if (platform::PrivateFolder(folder, told.problem)) {
            path = CachePath(folder, file, options);
            std::string bytes;
            if (platform::ReadPrivateFile(path, kMostBytes, bytes)) {
                if (FromCache(bytes, file, options, table, index)) {
                    told.read = true;
                    return LoadStatus::Loaded;
                }
                told.problem = "the cache " + path + " was bad, and is built again";
            }
        }
    }
    const LoadStatus status = read(table);
    if (status != LoadStatus::Loaded) {
        // Kept across the clean-up, which may set errno, so that the caller can still see why the
        // read failed.
        const int error = errno;
        table.Clear(TextEncoding::Cp932);
        index = TermIndex();
        errno = error;
        return status;
    }
    build(table, index);
    if (!path.empty()) {
        // The glossary is loaded by now, so a failed write is only noted in problem, and errno is
        // put back whether the write worked or not.
        const int error = errno;
        if (platform::ReplacePrivateFile(path, CacheBytes(file, options, table, index)))
            told.written = true;
        else
            told.problem = "cannot write the cache " + path;
        errno = error;
    }
    return status;
}

} // namespace glossik
