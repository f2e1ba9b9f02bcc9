/*
 * Checks UTF-8 piece by piece, turns UTF-16 into UTF-8, tells a file's encoding, and measures or
 * lowers UTF-8 text. Utf8Check::Feed picks the widest scan that the processor and the set limit
 * allow; the vector scans take whole 64-byte blocks and leave both ends to FeedPortable, which
 * keeps an open character's state between calls. DetectFileEncoding looks for a mark first and
 * runs that check only without one. The counting and boundary functions step by CharLength, which
 * copes with malformed text.
 */
#include "TextForms.h"

#include "TermParser.h"
#include "Utf8Blocks.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glossik {

namespace detail {

namespace {

// Shared by all checks. A change takes effect at the next Feed, even halfway through a text, since
// each scan leaves the same state between pieces.
Utf8Scan& ScanLimit()
{
    static Utf8Scan limit = Utf8Scan::Widest;
    return limit;
}

#if defined(GLOSSIK_HAVE_AVX2_UTF8)
bool HaveAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool HaveAvx512()
{
    static const bool avx512 = HaveAvx2() && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi");
    return avx512;
}
#endif

} // namespace

void UsePortableUtf8Check(bool portable)
{
    ScanLimit() = portable ? Utf8Scan::Portable : Utf8Scan::Widest;
}

// The limit is a ceiling: Feed still asks the processor, so Widest where only AVX2 exists runs
// FeedAvx2.
void UseUtf8Check(Utf8Scan widest)
{
    ScanLimit() = widest;
}

std::vector<Utf8Scan> Utf8ChecksHere()
{
    std::vector<Utf8Scan> scans;
#if defined(GLOSSIK_HAVE_AVX2_UTF8)
    if (HaveAvx512())
        scans.push_back(Utf8Scan::Widest);
    if (HaveAvx2())
        scans.push_back(Utf8Scan::Avx2);
#endif
    scans.push_back(Utf8Scan::Portable);
    return scans;
}

void Utf8Check::Feed(const char* data, std::size_t size)
{
    if (!valid_)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(GLOSSIK_HAVE_AVX2_UTF8)
    // The open character and at least one whole block.
    if (size >= 64 + 3 && HaveAvx512() && ScanLimit() == Utf8Scan::Widest) {
        FeedAvx512(p, size);
        return;
    }
    if (size >= 64 + 3 && HaveAvx2() && ScanLimit() != Utf8Scan::Portable) {
        FeedAvx2(p, size);
        return;
    }
#endif
    FeedPortable(p, size);
}

#if defined(GLOSSIK_HAVE_AVX2_UTF8)
// The character the last piece left open the portable way, then whole
// blocks, then from the start of the character the last block left open.
// A wrong byte anywhere makes the check wrong, as the portable way would
// (which counts every wrong byte as one past ASCII).
__attribute__((target("avx2"))) void Utf8Check::FeedAvx2(const unsigned char* p, std::size_t size)
{
    // need_ is at most 3 and Feed comes here with at least 67 bytes, so a whole block remains
    // after the open character. Feeding exactly need_ bytes closes that character unless one is
    // wrong, so the blocks start at a character boundary.
    std::size_t i = static_cast<std::size_t>(need_);
    if (i > 0) {
        FeedPortable(p, i);
        if (!valid_)
            return;
    }
    Utf8Blocks blocks;
    blocks.Start();
    // Four blocks a step: see Utf8Blocks::Step.
    for (; i + 256 <= size; i += 256) {
        blocks.Step<4>(p + i);
        if (blocks.Failed()) {
            valid_ = false;
            multibyte_ = true;
            return;
        }
    }
    for (; i + 64 <= size; i += 64) {
        blocks.Step<1>(p + i);
        if (blocks.Failed()) {
            valid_ = false;
            multibyte_ = true;
            return;
        }
    }
    multibyte_ = multibyte_ || blocks.high;
    // With E3 81 as the last bytes of the blocks, OpenTail gives 2, and the portable way reads
    // both again to set need_, low_ and high_ for what follows, in this piece or the next.
    i -= OpenTail(p + i);
    FeedPortable(p + i, size - i);
}

// The same with 64-byte vectors.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
Utf8Check::FeedAvx512(const unsigned char* p, std::size_t size)
{
    std::size_t i = static_cast<std::size_t>(need_);
    if (i > 0) {
        FeedPortable(p, i);
        if (!valid_)
            return;
    }
    Utf8Blocks512 blocks;
    blocks.Start();
    for (; i + 256 <= size; i += 256) {
        blocks.Step<4>(p + i);
        if (blocks.Failed()) {
            valid_ = false;
            multibyte_ = true;
            return;
        }
    }
    for (; i + 64 <= size; i += 64) {
        blocks.Step<1>(p + i);
        if (blocks.Failed()) {
            valid_ = false;
            multibyte_ = true;
            return;
        }
    }
    multibyte_ = multibyte_ || blocks.high;
    // Without this step back the portable part could begin on a continuation byte and reject a
    // valid character that straddles the end of the blocks.
    i -= OpenTail(p + i);
    FeedPortable(p + i, size - i);
}
#else
void Utf8Check::FeedAvx2(const unsigned char* p, std::size_t size)
{
    FeedPortable(p, size);
}
void Utf8Check::FeedAvx512(const unsigned char* p, std::size_t size)
{
    FeedPortable(p, size);
}
#endif

// In the state machine need_ counts the continuation bytes still due, and low_ to high_ is the
// range the next one must lie in. All three outlive the call, so a character may be split between
// pieces at any byte.
void Utf8Check::FeedPortable(const unsigned char* p, std::size_t size)
{
    std::size_t i = 0;
    // Whole characters first, without the state machine: eight ASCII bytes
    // a step, and the two- and three-byte forms (kana, kanji) checked at
    // once. What is left over, or odd, goes the careful way below.
    if (need_ == 0) {
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
            const unsigned char b = p[i];
            if (b < 0x80) {
                ++i;
                continue;
            }
            // The loop condition leaves eight bytes from i, so reading two past the lead stays
            // inside the piece.
            const unsigned char c1 = p[i + 1];
            if (b >= 0xE1 && b <= 0xEF && b != 0xED) {
                // On a break i still points at the lead, so the careful way judges the character
                // from its start.
                if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                    break;
                multibyte_ = true;
                i += 3;
            } else if (b >= 0xC2 && b <= 0xDF) {
                if ((c1 & 0xC0) != 0x80)
                    break;
                multibyte_ = true;
                i += 2;
            } else {
                break; // E0, ED, four bytes, or wrong: the careful way
            }
        }
    }
    while (valid_ && i < size) {
        if (need_ == 0) {
#if defined(__SSE2__)
            // Glossaries are mostly ASCII: sixteen such bytes at a time.
            while (i + 16 <= size &&
                   _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0)
                i += 16;
#endif
            while (i < size && p[i] < 0x80)
                ++i;
            if (i == size)
                return;
            const unsigned char b = p[i++];
            multibyte_ = true;
            // The usual range for a second byte, which some leads narrow: E0 80 fails because 80
            // is below A0, and F4 90 because 90 is above 8F, past U+10FFFF.
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                if (b == 0xE0)
                    low_ = 0xA0; // overlong below
                else if (b == 0xED)
                    high_ = 0x9F; // surrogates above
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0)
                    low_ = 0x90;
                else if (b == 0xF4)
                    high_ = 0x8F;
            } else {
                valid_ = false;
            }
            continue;
        }
        const unsigned char b = p[i++];
        if (b < low_ || b > high_) {
            valid_ = false;
            return;
        }
        // Only the second byte can have a narrowed range, so it widens again before the third: ED
        // 9F BF passes.
        low_ = 0x80;
        high_ = 0xBF;
        --need_;
    }
}

// A high surrogate is only stored; the next unit completes it, or turns it into U+FFFD and is then
// handled on its own. Two high surrogates in a row give one U+FFFD and leave the second waiting.
void Utf16ToUtf8::Unit(unsigned u, std::string& out)
{
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    if (high_ != 0) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
            put(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
            high_ = 0;
            return;
        }
        put(0xFFFD);
        high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        high_ = u;
    else if (u >= 0xDC00 && u <= 0xDFFF)
        put(0xFFFD);
    else
        put(u);
}

void Utf16ToUtf8::Feed(const char* data, std::size_t size, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    auto unit = [&](unsigned a, unsigned b) { Unit(big_ ? (a << 8 | b) : (b << 8 | a), out); };
    // The kept byte comes first in its unit, and the rest pairs up from index 1. An empty piece
    // leaves it waiting.
    if (oddByte_ >= 0 && size > 0) {
        unit(static_cast<unsigned>(oddByte_), p[0]);
        oddByte_ = -1;
        i = 1;
    }
    for (; i + 1 < size; i += 2)
        unit(p[i], p[i + 1]);
    if (i < size)
        oddByte_ = p[i];
}

// Both halves can be pending at once, as after D8 00 41 in big-endian order; then two U+FFFD come
// out.
void Utf16ToUtf8::Finish(std::string& out)
{
    if (high_ != 0) {
        high_ = 0;
        out += "\xEF\xBF\xBD";
    }
    if (oddByte_ >= 0) {
        oddByte_ = -1;
        out += "\xEF\xBF\xBD";
    }
}

} // namespace detail

// markLength is 0 without a mark. Utf16 stands for either byte order, so a caller has to read the
// mark itself to tell which.
FileEncoding DetectFileEncoding(std::string_view bytes, std::size_t& markLength)
{
    markLength = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        markLength = 3;
        return FileEncoding::Utf8;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        markLength = detail::kUtf16MarkLength;
        return FileEncoding::Utf16;
    }
    detail::Utf8Check check;
    check.Feed(bytes.data(), detail::TextEnd(bytes.data(), bytes.size()));
    // Text of ASCII alone passes the check but holds no multibyte character, so it counts as
    // Cp932, as does text with a wrong byte before TextEnd.
    return check.ValidWhole() && check.Multibyte() ? FileEncoding::Utf8 : FileEncoding::Cp932;
}

namespace utf8 {
namespace {

// The length of the character at text[i]: its lead byte and the
// continuation bytes after it, at most four in all.
std::size_t CharLength(std::string_view text, std::size_t i)
{
    // A character cut short yields what is there: E3 81 41 gives 2, and 41 then stands alone. The
    // result is never 0, which keeps the loops that step by it moving.
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t want = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t n = 1;
    while (n < want && i + n < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    return n;
}

// How code page 932 counts the character: one byte for ASCII and the
// half-width katakana (U+FF61-U+FF9F), two for the rest.
std::size_t CountedWidth(std::string_view text, std::size_t i, std::size_t length)
{
    if (length == 1)
        return static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
    if (length == 3 && static_cast<unsigned char>(text[i]) == 0xEF) {
        // EF BD B1 gives 0xF40 | 0x31 | 0xF000 = U+FF71, counted as one.
        const unsigned c = (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) | 0xF000u;
        if (c >= 0xFF61 && c <= 0xFF9F)
            return 1;
    }
    return 2;
}

} // namespace

bool IsCharBoundary(std::string_view text, std::size_t pos)
{
    if (pos == 0 || pos >= text.size())
        return true;
    if (!IsContinuation(static_cast<unsigned char>(text[pos])))
        return true;
    // A continuation byte that belongs to no sequence is a character of
    // its own: walk back to where the character holding it starts.
    std::size_t start = pos;
    // Three steps back are enough to reach the lead of a four-byte character. In E3 81 82, pos 2
    // walks to 0, whose character ends at 3, so it is no boundary. In 41 82, pos 1 walks to 41,
    // which ends at 1, so the stray byte is one.
    while (start > 0 && pos - start < 3 && IsContinuation(static_cast<unsigned char>(text[start])))
        --start;
    return IsContinuation(static_cast<unsigned char>(text[start])) ||
           start + CharLength(text, start) <= pos;
}

// limit is in counted units, the result in bytes: あい with limit 3 counts 2, then 4, and returns 3.
// A text that fits returns its full size.
std::size_t WholeCharPrefix(std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    std::size_t counted = 0;
    while (i < text.size()) {
        const std::size_t n = CharLength(text, i);
        counted += CountedWidth(text, i, n);
        if (counted > limit)
            break;
        i += n;
    }
    return i;
}

std::size_t CountedLength(std::string_view text)
{
    std::size_t counted = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        counted += CountedWidth(text, i, n);
        i += n;
    }
    return counted;
}

// Each mapping keeps the byte count, so offsets into the text still hold. Looking at single bytes
// works because EF, CE and D0 occur in valid UTF-8 only as leads. Capitals outside the ranges
// below, such as accented Latin ones, stay.
void LowerInPlace(char* text, std::size_t size)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        if (b >= 'A' && b <= 'Z') {
            p[i] = static_cast<unsigned char>(b + ('a' - 'A'));
        } else if (b == 0xEF && i + 2 < size && p[i + 1] == 0xBC && p[i + 2] >= 0xA1 &&
                   p[i + 2] <= 0xBA) {
            // Full-width A-Z (U+FF21-FF3A) to a-z (U+FF41-FF5A).
            p[i + 1] = 0xBD;
            // The code goes up by 0x20 but crosses into the next 64, so the second byte rises by
            // one and the third falls: EF BC A1 becomes EF BD 81.
            p[i + 2] = static_cast<unsigned char>(p[i + 2] - 0x20);
            i += 2;
        } else if (b == 0xCE && i + 1 < size && p[i + 1] >= 0x91 && p[i + 1] <= 0xA9 &&
                   p[i + 1] != 0xA2) {
            // Greek capitals U+0391-03A9 to U+03B1-03C9.
            if (p[i + 1] < 0xA0) {
                p[i + 1] = static_cast<unsigned char>(p[i + 1] + 0x20);
            } else {
                // From A0 on, adding 0x20 would leave the continuation range, so it carries into
                // the lead: CE A3 becomes CF 83, while CE 91 just becomes CE B1.
                p[i] = 0xCF;
                p[i + 1] = static_cast<unsigned char>(p[i + 1] - 0x20);
            }
            ++i;
        } else if (b == 0xD0 && i + 1 < size &&
                   ((p[i + 1] >= 0x90 && p[i + 1] <= 0xAF) || p[i + 1] == 0x81)) {
            // Cyrillic capitals U+0410-042F and U+0401 to U+0430-044F and U+0451.
            if (p[i + 1] == 0x81) {
                // U+0401 lies 0x50 below its small letter, not 0x20 like the others, so both bytes
                // are set outright.
                p[i] = 0xD1;
                p[i + 1] = 0x91;
            } else if (p[i + 1] < 0xA0) {
                p[i + 1] = static_cast<unsigned char>(p[i + 1] + 0x20);
            } else {
                p[i] = 0xD1;
                p[i + 1] = static_cast<unsigned char>(p[i + 1] - 0x20);
            }
            ++i;
        }
    }
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    LowerInPlace(out.data(), out.size());
    return out;
}

} // namespace utf8

} // namespace glossik
