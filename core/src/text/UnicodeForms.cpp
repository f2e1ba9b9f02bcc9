#include "text/UnicodeForms.h"

#include "index/CpuFeatures.h"
#include "simd/Vectors.h"
#include "text/ChangePatterns.h"
#include "text/LinuxForms.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#endif

// The vector step written once (ChangeCandidateKernel.inc), built per set.
#define GLOSSIK_KERNEL "text/ChangeCandidateKernel.inc"
#define GLOSSIK_KERNEL_SSE2
#include "simd/ForEachSet.inc"

namespace glossik::detail::forms {
namespace {

// Planes 0 to 2 hold every character NFC changes or composes.
constexpr char32_t kTableEnd = 0x30000;

char32_t WindowsForm(char32_t c)
{
    for (const FormPair& p : kLinuxForms)
        if (p.linux == c)
            return p.windows;
    return c;
}

void AppendUtf8(char32_t c, std::string& out)
{
    utf8proc_uint8_t bytes[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

std::string Nfc(std::string_view text)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0)
        return std::string(text);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

// What each character is to the form, written from utf8proc's data at
// build time: code ranges and pairs, and bit sets made of them as the
// program is compiled.
struct CodeRange {
    char32_t first, last;
};
struct CodePair {
    char32_t first, second;
};
#include "UnicodeFormTables.inc"

using Bits = std::array<std::uint64_t, kTableEnd / 64>;

template <std::size_t N> constexpr Bits BitsOf(const CodeRange (&ranges)[N])
{
    Bits bits{};
    for (const CodeRange& r : ranges)
        for (char32_t c = r.first; c <= r.last; ++c)
            bits[c / 64] |= std::uint64_t{1} << (c % 64);
    return bits;
}

// the form changes it or may join it to the one before
constexpr Bits kChange = BitsOf(kChangeRanges);
// combines with the character before (a mark, a second part)
constexpr Bits kJoins = BitsOf(kJoinsRanges);
// stands for other characters too
constexpr Bits kVariant = BitsOf(kVariantRanges);
// kImages: (a character of the form, a change that becomes it), for
// singletons, excluded compositions and Linux forms; kCompositions: (a
// character, a mark that joins it into another). Both sorted.

bool Test(const Bits& set, char32_t c)
{
    return c < kTableEnd && ((set[c / 64] >> (c % 64)) & 1) != 0;
}

// The character at p[i]: its code and length; length 0 when the bytes there
// start no valid character.
char32_t Decode(const unsigned char* p, std::size_t i, std::size_t size, std::size_t& length)
{
    utf8proc_int32_t c = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(size - i), &c);
    length = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0 ? static_cast<char32_t>(c) : 0;
}

// Whether the lead byte at p[i], with the bytes after it, may start a change:
// the quick test the vector loop makes, one byte at a time. It lets through
// more than the changes (whole blocks of marks), never fewer.
bool MayChange(const unsigned char* p, std::size_t i, std::size_t size)
{
    const unsigned b0 = p[i];
    const unsigned b1 = i + 1 < size ? p[i + 1] : 0;
    const unsigned b2 = i + 2 < size ? p[i + 2] : 0;
    if ((b0 >= 0xCC && b0 <= 0xDF) || b0 == 0xE0 || b0 == 0xE1 || b0 == 0xEA || b0 == 0xF0)
        return true;
    switch (b0) {
    case 0xC2:
        return b1 == 0xA2 || b1 == 0xA3 || b1 == 0xA5 || b1 == 0xA6 || b1 == 0xAC;
    case 0xC3:
        return b1 == 0x85;
    case 0xE2:
        return (b1 == 0x80 &&
                (b2 == 0x80 || b2 == 0x81 || b2 == 0x94 || b2 == 0x96 || b2 == 0xBE)) ||
               b1 == 0x83 || b1 == 0x84 || b1 == 0x88 || b1 == 0x8C || b1 == 0xAB || b1 == 0xB3 ||
               b1 == 0xB5 || b1 == 0xB7;
    case 0xE3:
        return (b1 == 0x80 && (b2 == 0x9C || (b2 >= 0xAA && b2 <= 0xAF))) ||
               (b1 == 0x82 && (b2 == 0x99 || b2 == 0x9A));
    case 0xEF:
        return (b1 >= 0xA4 && b1 <= 0xAD) || b1 == 0xB8;
    default:
        return false;
    }
}

// The first position at or after i that MayChange accepts, or size.
std::size_t NextCandidate(const unsigned char* p, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    namespace vec = sse2;
    using vec::M;
    using vec::V;
    const auto eq = [](V v, unsigned b) { return vec::Eq(v, vec::Set1(static_cast<int>(b))); };
    // lo <= v <= hi, unsigned
    const auto in = [](V v, unsigned lo, unsigned hi) {
        return vec::LessEq(vec::Sub(v, vec::Set1(static_cast<int>(lo))),
                           vec::Set1(static_cast<int>(hi - lo)));
    };
    const auto any = [](M a, M b) { return vec::OrMask(a, b); };
    const auto both = [](M a, M b) { return vec::AndMask(a, b); };
    const V c2 = vec::Set1(0xC2);
    for (; i + 18 <= size; i += 16) {
        const V v0 = vec::Load(p + i);
        // Most text is ASCII or lies below 0xC2 byte by byte: nothing to look at.
        if (vec::Bits(vec::LessEq(c2, v0)) == 0)
            continue;
        const V v1 = vec::Load(p + i + 1);
        const V v2 = vec::Load(p + i + 2);
        M m = any(any(in(v0, 0xCC, 0xDF), any(eq(v0, 0xE0), eq(v0, 0xE1))),
                  any(eq(v0, 0xEA), eq(v0, 0xF0)));
        m = any(m, both(eq(v0, 0xC2), any(any(eq(v1, 0xA2), eq(v1, 0xA3)),
                                          any(in(v1, 0xA5, 0xA6), eq(v1, 0xAC)))));
        m = any(m, both(eq(v0, 0xC3), eq(v1, 0x85)));
        const M e2second =
            any(any(any(eq(v1, 0x83), eq(v1, 0x84)), any(eq(v1, 0x88), eq(v1, 0x8C))),
                any(any(eq(v1, 0xAB), eq(v1, 0xB3)), any(eq(v1, 0xB5), eq(v1, 0xB7))));
        const M e280 = both(eq(v1, 0x80), any(any(in(v2, 0x80, 0x81), eq(v2, 0x94)),
                                              any(eq(v2, 0x96), eq(v2, 0xBE))));
        m = any(m, both(eq(v0, 0xE2), any(e2second, e280)));
        const M e3 = any(both(eq(v1, 0x80), any(eq(v2, 0x9C), in(v2, 0xAA, 0xAF))),
                         both(eq(v1, 0x82), in(v2, 0x99, 0x9A)));
        m = any(m, both(eq(v0, 0xE3), e3));
        m = any(m, both(eq(v0, 0xEF), any(in(v1, 0xA4, 0xAD), eq(v1, 0xB8))));
        if (const std::uint64_t bits = vec::Bits(m))
            return i + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
#endif
    for (; i < size; ++i)
        if (p[i] >= 0xC2 && MayChange(p, i, size))
            return i;
    return size;
}

// The start of the valid character that ends at end, or end when there is
// none.
std::size_t PreviousChar(const unsigned char* p, std::size_t floor, std::size_t end)
{
    for (std::size_t k = end; k > floor && end - k < 4;) {
        --k;
        if ((p[k] & 0xC0) != 0x80) {
            std::size_t length = 0;
            Decode(p, k, end, length);
            return k + length == end ? k : end;
        }
    }
    return end;
}

} // namespace

std::size_t NextChange(const char* text, std::size_t from, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = NextCandidate(p, from, size); i < size;
         i = NextCandidate(p, i + 1, size)) {
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length != 0 && Test(kChange, c))
            return i;
    }
    return size;
}

namespace {

// Tested as a whole.
bool RareLead(unsigned b)
{
    return ChangePatterns::RareLead(b);
}

} // namespace

ChangeFilter::ChangeFilter(std::string_view canonicalText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(canonicalText.data());
    const std::size_t size = canonicalText.size();
    auto addAll = [&](const auto& from, char32_t key) {
        auto it = std::lower_bound(std::begin(from), std::end(from), key,
                                   [](const CodePair& p, char32_t k) { return p.first < k; });
        for (; it != std::end(from) && it->first == key; ++it)
            points_.push_back(it->second);
    };
    for (std::size_t i = 0; i < size;) {
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length == 0) {
            ++i;
            continue;
        }
        i += length;
        // A mark in the text may be written in another order; Hangul
        // composes by rule: both are rare enough to take every change.
        if (Test(kJoins, c) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0xAC00 && c <= 0xD7A3)) {
            every_ = true;
            return;
        }
        addAll(kImages, c);
        addAll(kCompositions, c);
        utf8proc_int32_t parts[8];
        int boundclass = 0;
        const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts,
                                                           8, UTF8PROC_DECOMPOSE, &boundclass);
        // A mark written after a composed character is put in order
        // before its marks and may join the base first (ǻ and a dot below
        // become ạ with a ring and an acute): the marks that join each
        // step of the character count too.
        std::string step;
        for (utf8proc_ssize_t k = 0; k < n && k < 8; ++k) {
            const auto part = static_cast<char32_t>(parts[k]);
            if (k > 0 && Test(kChange, part))
                points_.push_back(part);
            if (k + 1 == n)
                break;
            AppendUtf8(part, step);
            const std::string composed = Nfc(step);
            std::size_t stepLength = 0;
            const char32_t base = Decode(reinterpret_cast<const unsigned char*>(composed.data()), 0,
                                         composed.size(), stepLength);
            if (stepLength == composed.size())
                addAll(kCompositions, base);
        }
    }
    // A change that becomes one of those marks (U+0341 is U+0301, U+0344 is
    // U+0308 U+0301) counts as the mark does.
    const std::size_t marks = points_.size();
    for (std::size_t k = 0; k < marks; ++k)
        addAll(kImages, points_[k]);
    std::sort(points_.begin(), points_.end());
    points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
    for (const char32_t c : points_) {
        std::string bytes;
        AppendUtf8(c, bytes);
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
        if (bytes.size() < 2 || bytes.size() > 3 || RareLead(b(0))) {
            rareLeads_ = true;
            continue;
        }
        const unsigned char third = bytes.size() == 3 ? b(2) : 0;
        if (!patterns_.empty() && third != 0 && patterns_.back().lead == b(0) &&
            patterns_.back().second == b(1) && patterns_.back().hi + 1 == third) {
            patterns_.back().hi = third;
            continue;
        }
        patterns_.push_back({b(0), b(1), third, third});
    }
    // Past a handful, the full scan is as quick.
    if (patterns_.size() > kMaxPatterns)
        every_ = true;
}

ChangePatterns ChangeFilter::Patterns() const
{
    ChangePatterns out;
    if (every_ || points_.empty())
        return out;
    out.rareLeads = rareLeads_;
    for (const BytePattern& q : patterns_)
        out.patterns[out.count++] = q;
    return out;
}

std::size_t ChangeFilter::Candidate(const unsigned char* p, std::size_t i, std::size_t size) const
{
#if defined(GLOSSIK_X86_KERNELS)
    if (size - i >= 128) {
        const Kernel kernel = Utf8Kernel();
        if (kernel == Kernel::Avx512)
            i = avx512::Candidate(p, i, size, rareLeads_, patterns_.data(), patterns_.size());
        else if (kernel == Kernel::Avx2)
            i = avx2::Candidate(p, i, size, rareLeads_, patterns_.data(), patterns_.size());
    }
#endif
#if defined(__SSE2__)
    i = sse2::Candidate(p, i, size, rareLeads_, patterns_.data(), patterns_.size());
#endif
    for (; i < size; ++i) {
        const unsigned b0 = p[i];
        if (b0 < 0xC2)
            continue;
        if (rareLeads_ && RareLead(b0))
            return i;
        const unsigned b1 = i + 1 < size ? p[i + 1] : 0;
        const unsigned b2 = i + 2 < size ? p[i + 2] : 0;
        for (const BytePattern& q : patterns_)
            if (b0 == q.lead && b1 == q.second && (q.lo == 0 || (b2 >= q.lo && b2 <= q.hi)))
                return i;
    }
    return size;
}

std::size_t ChangeFilter::Next(const char* text, std::size_t from, std::size_t size) const
{
    if (every_)
        return NextChange(text, from, size);
    if (points_.empty())
        return size;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = Candidate(p, from, size); i < size; i = Candidate(p, i + 1, size)) {
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length != 0 && std::binary_search(points_.begin(), points_.end(), c))
            return i;
    }
    return size;
}

bool HoldsVariant(std::string_view canonicalText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(canonicalText.data());
    const std::size_t size = canonicalText.size();
    for (std::size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            // A letter a mark joins into another (e and é) counts too.
            if (p[i] == '\\' || p[i] == '~' || Test(kVariant, p[i]))
                return true;
            ++i;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = Decode(p, i, size, length);
        if (length == 0) {
            ++i;
            continue;
        }
        if (Test(kVariant, c))
            return true;
        i += length;
    }
    return false;
}

bool CanonicalCopy::Make(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = NextChange(text.data(), 0, size);
    if (at == size)
        return false;
    copy_.clear();
    copy_.reserve(size + size / 16 + 16);
    runs_.clear();
    std::size_t done = 0; // the file's bytes before it are in the copy
    while (at < size) {
        // The run: the change, the characters before it that it joins (back
        // to and with a starter), and whatever joins it after. A byte 0x20
        // or below, or one that starts no character, ends it either way.
        std::size_t begin = at;
        std::size_t length = 0;
        char32_t c = Decode(p, at, size, length);
        std::size_t end = at + length;
        bool joining = Test(kJoins, c);
        while (joining) {
            const std::size_t before = PreviousChar(p, done, begin);
            if (before == begin || p[before] <= 0x20)
                break;
            std::size_t n = 0;
            const char32_t b = Decode(p, before, size, n);
            begin = before;
            joining = Test(kJoins, b);
        }
        while (end < size && p[end] > 0x20) {
            c = Decode(p, end, size, length);
            if (length == 0 || !(Test(kJoins, c) || Test(kChange, c)))
                break;
            end += length;
        }
        copy_.append(text.data() + done, begin - done);
        const std::size_t copyBegin = copy_.size();
        const std::string composed = Nfc(text.substr(begin, end - begin));
        for (std::size_t i = 0; i < composed.size();) {
            std::size_t n = 0;
            const char32_t d = Decode(reinterpret_cast<const unsigned char*>(composed.data()), i,
                                      composed.size(), n);
            if (n == 0) { // cannot happen: the run is valid UTF-8
                copy_ += composed[i++];
                continue;
            }
            AppendUtf8(WindowsForm(d), copy_);
            i += n;
        }
        runs_.push_back({begin, end, copyBegin, copy_.size()});
        done = end;
        at = NextChange(text.data(), end, size);
    }
    copy_.append(text.data() + done, size - done);
    return true;
}

std::size_t CanonicalCopy::ToCopy(std::size_t fileOffset) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), fileOffset,
                               [](std::size_t o, const Run& r) { return o < r.file; });
    if (it == runs_.begin())
        return fileOffset;
    --it;
    return fileOffset < it->fileEnd ? it->copy : it->copyEnd + (fileOffset - it->fileEnd);
}

std::size_t CanonicalCopy::ToFile(std::size_t copyOffset) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), copyOffset,
                               [](std::size_t o, const Run& r) { return o < r.copy; });
    if (it == runs_.begin())
        return copyOffset;
    --it;
    return copyOffset < it->copyEnd ? it->file : it->fileEnd + (copyOffset - it->copyEnd);
}

std::string Canonical(std::string_view text)
{
    CanonicalCopy copy;
    if (!copy.Make(text))
        return std::string(text);
    return std::move(copy.Text());
}

} // namespace glossik::detail::forms
