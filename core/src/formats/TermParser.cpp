#include "formats/TermParser.h"

#include "simd/Vectors.h"
#include "text/ByteClasses.h"
#include "text/TextRules.h"

#include <cstdint>
#include <cstring>

namespace glossik::detail {
namespace {

// Skips plain field bytes from i; stops at the first byte that is 0x20 or
// below (a separator, CR, zero or another control byte) or at size.
inline std::size_t SkipPlainBytes(const char* d, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const sse2::V limit = sse2::Set1(0x20);
    while (i + 16 <= size) {
        if (const std::uint64_t low = sse2::Bits(sse2::LessEq(sse2::Load(d + i), limit)))
            return i + static_cast<std::size_t>(__builtin_ctzll(low));
        i += 16;
    }
#endif
    const auto* bytes = reinterpret_cast<const unsigned char*>(d);
    while (i < size && bytes[i] > 0x20)
        ++i;
    return i;
}

// Finds the first separator byte at or after i, or size: how the bytes after
// a zero byte, which belong to no text, are passed over. Runs of zero bytes
// (a sparse file's holes read back, a device) are common enough to deserve
// sixteen bytes at a time.
inline std::size_t SkipToSeparator(const char* d, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const sse2::V nine = sse2::Set1(0x09);
    const sse2::V three = sse2::Set1(0x03);
    const sse2::V blank = sse2::Set1(0x20);
    while (i + 16 <= size) {
        const sse2::V v = sse2::Load(d + i);
        // 0x09-0x0C become 0-3
        const sse2::M separator =
            sse2::OrMask(sse2::LessEq(sse2::Sub(v, nine), three), sse2::Eq(v, blank));
        if (const std::uint64_t found = sse2::Bits(separator))
            return i + static_cast<std::size_t>(__builtin_ctzll(found));
        i += 16;
    }
#endif
    while (i < size && KindOf(d[i]) != ByteKind::Separator)
        ++i;
    return i;
}

inline std::size_t SkipSeparators(const char* d, std::size_t i, std::size_t size)
{
    // A CR between separators is removed like any other; it joins nothing.
    while (i < size) {
        const ByteKind c = KindOf(d[i]);
        if (c != ByteKind::Separator && c != ByteKind::CarriageReturn)
            break;
        ++i;
    }
    return i;
}

// Scans the field that starts at i. On success i is left on the byte that
// ended it (a separator, or size) and textLength holds its length up to any
// zero byte. Returns false when the field may continue past size; the bytes
// up to size then still read the same when parsed again.
bool ScanField(char* d, std::size_t& i, std::size_t size, bool atEnd, std::size_t& textLength)
{
    const std::size_t start = i;
    std::size_t write = i; // trails i once a CR inside the field has been squeezed out
    for (;;) {
        if (write == i) {
            i = SkipPlainBytes(d, i, size);
            while (i < size && KindOf(d[i]) == ByteKind::Field)
                ++i;
            write = i;
        } else {
            while (i < size && KindOf(d[i]) == ByteKind::Field)
                d[write++] = d[i++];
        }
        if (i == size)
            break;
        const ByteKind c = KindOf(d[i]);
        if (c == ByteKind::Zero) {
            // The zero ends the field's text; the bytes after it only have to
            // be passed over up to the next separator, and are left as they
            // are. The zero itself moves down to close any squeezed-out gap,
            // which turns into CRs as below.
            d[write] = '\0';
            std::memset(d + write + 1, '\r', i - write);
            textLength = write - start;
            i = SkipToSeparator(d, i + 1, size);
            return i < size || atEnd;
        }
        if (c == ByteKind::Separator)
            break;
        std::size_t j = i;
        while (j < size && d[j] == '\r')
            ++j;
        if (j == size || KindOf(d[j]) == ByteKind::Separator) {
            i = j;
            break;
        }
        i = j; // a field byte follows: the CRs vanish and the field goes on
    }
    // Refill the squeezed-out gap with CRs, which a later parse removes again:
    // the entry may yet be handed back unconsumed, and its bytes must keep
    // their meaning.
    std::memset(d + write, '\r', i - write);
    if (i == size && !atEnd)
        return false;
    textLength = write - start;
    return true;
}

} // namespace

std::size_t SkipHighBytes(const char* d, std::size_t i, std::size_t size)
{
    return SkipPlainBytes(d, i, size);
}

std::size_t CompactPending(char* d, std::size_t size)
{
    std::size_t r = 0;
    std::size_t w = 0;
    bool inField = false;
    bool gap = false; // separators seen since the last field byte
    while (r < size) {
        const ByteKind c = KindOf(d[r]);
        if (c == ByteKind::CarriageReturn) {
            ++r;
            continue;
        }
        if (c == ByteKind::Separator) {
            inField = false;
            gap = w != 0;
            ++r;
            continue;
        }
        if (!inField && gap)
            d[w++] = ' ';
        gap = false;
        inField = true;
        d[w++] = d[r++];
        if (c == ByteKind::Zero) {
            r = SkipToSeparator(d, r, size);
            inField = false;
            gap = false;
        }
    }
    if (gap)
        d[w++] = ' ';
    return w;
}

std::size_t TextEnd(const char* data, std::size_t size)
{
    const void* z = size ? std::memchr(data, 0x1A, size) : nullptr;
    return z ? static_cast<std::size_t>(static_cast<const char*>(z) - data) : size;
}

namespace {

// The general parser: every rule, one byte at a time where it must.
std::size_t ParseEntriesScalar(char* d, std::size_t size, bool atEnd, std::size_t base,
                               std::vector<Entry>& out, bool blanks, TextEncoding encoding)
{
    std::size_t i = 0;
    for (;;) {
        i = SkipSeparators(d, i, size);
        if (i == size)
            return size;
        const std::size_t entryStart = i;
        std::size_t leftLength = 0;
        if (!ScanField(d, i, size, atEnd, leftLength))
            return entryStart;
        i = SkipSeparators(d, i, size);
        if (i == size) {
            if (!atEnd)
                return entryStart;
            out.push_back(
                {base + entryStart, base + size, static_cast<std::uint32_t>(leftLength), 0});
            return size;
        }
        const std::size_t rightStart = i;
        std::size_t rightLength = 0;
        if (!ScanField(d, i, size, atEnd, rightLength))
            return entryStart;
        if (blanks)
            UnderscoresToBlanks(d + rightStart, rightLength, encoding);
        out.push_back({base + entryStart, base + rightStart, static_cast<std::uint32_t>(leftLength),
                       static_cast<std::uint32_t>(rightLength)});
    }
}

} // namespace

std::size_t ParseEntries(char* d, std::size_t size, bool atEnd, std::size_t base,
                         std::vector<Entry>& out, bool blanks, TextEncoding encoding)
{
#if defined(__SSE2__)
    // The common case, found 64 bytes at a time: fields are the runs between
    // separator bytes, CR comes only before LF, and there are no zero or
    // other control bytes. At the first byte that breaks this, the general
    // parser takes over from the start of the current entry.
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t pending = kNone; // a first field waiting for its second
    std::size_t pendingLength = 0;
    std::size_t fieldStart = 0;
    auto field = [&](std::size_t start, std::size_t end) {
        if (pending == kNone) {
            pending = start;
            pendingLength = end - start;
            return;
        }
        if (blanks)
            UnderscoresToBlanks(d + start, end - start, encoding);
        out.push_back({base + pending, base + start, static_cast<std::uint32_t>(pendingLength),
                       static_cast<std::uint32_t>(end - start)});
        pending = kNone;
    };
    for (std::size_t block = 0; block < size; block += 64) {
        std::uint64_t special = block + 64 <= size
                                    ? LowBytes(d + block)
                                    : LowBytes(PaddedBlock(d + block, size - block).bytes);
        while (special != 0) {
            const std::size_t p = block + static_cast<std::size_t>(__builtin_ctzll(special));
            special &= special - 1;
            const unsigned char b = static_cast<unsigned char>(d[p]);
            const bool plain = KindOf(static_cast<char>(b)) == ByteKind::Separator ||
                               (b == '\r' && p + 1 < size && d[p + 1] == '\n');
            if (!plain) {
                const std::size_t restart = pending != kNone ? pending : fieldStart;
                return restart + ParseEntriesScalar(d + restart, size - restart, atEnd,
                                                    base + restart, out, blanks, encoding);
            }
            if (p > fieldStart)
                field(fieldStart, p);
            fieldStart = p + 1;
        }
    }
    if (!atEnd)
        return pending != kNone ? pending : fieldStart;
    if (size > fieldStart)
        field(fieldStart, size);
    if (pending != kNone)
        out.push_back({base + pending, base + size, static_cast<std::uint32_t>(pendingLength), 0});
    return size;
#else
    return ParseEntriesScalar(d, size, atEnd, base, out, blanks, encoding);
#endif
}

} // namespace glossik::detail
