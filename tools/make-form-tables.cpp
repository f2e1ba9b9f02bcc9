// Writes the tables of UTF-8's one form (core/src/text/UnicodeForms.cpp) from
// utf8proc's data, at build time, so that a search reads them as constants
// instead of working them out on every start, and they always agree with
// the utf8proc the core links.
//
//   make-form-tables OUT.inc

#include "text/LinuxForms.h"

#include <utf8proc.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Planes 0 to 2 hold every character NFC changes or composes.
constexpr char32_t kTableEnd = 0x30000;

void AppendUtf8(char32_t c, std::string& out)
{
    utf8proc_uint8_t bytes[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

std::vector<char32_t> NfcChars(const std::string& text)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::vector<char32_t> out;
    if (length < 0)
        return out;
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    for (utf8proc_ssize_t at = 0; at < length;) {
        utf8proc_int32_t d = -1;
        const utf8proc_ssize_t n = utf8proc_iterate(mapped + at, length - at, &d);
        if (n <= 0)
            break;
        out.push_back(static_cast<char32_t>(d));
        at += n;
    }
    return out;
}

struct Tables {
    std::bitset<kTableEnd> change;  // the form changes it or may join it to the one before
    std::bitset<kTableEnd> joins;   // combines with the character before (a mark, a second part)
    std::bitset<kTableEnd> variant; // stands for other characters too
    std::vector<std::pair<char32_t, char32_t>> images;       // (character, change it becomes)
    std::vector<std::pair<char32_t, char32_t>> compositions; // (character, mark joining it)

    void Mark(char32_t c, bool isChange, bool isJoin, bool isVariant)
    {
        if (c >= kTableEnd)
            return;
        if (isChange)
            change.set(c);
        if (isJoin)
            joins.set(c);
        if (isVariant)
            variant.set(c);
    }

    Tables()
    {
        for (char32_t c = 0; c < kTableEnd; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
            if (p->combining_class != 0)
                Mark(c, true, true, true);
            if (p->decomp_seqindex == UINT16_MAX || p->decomp_type != 0)
                continue; // no canonical decomposition
            utf8proc_int32_t parts[8];
            int boundclass = 0;
            const utf8proc_ssize_t n = utf8proc_decompose_char(
                static_cast<utf8proc_int32_t>(c), parts, 8, UTF8PROC_DECOMPOSE, &boundclass);
            // A decomposition that starts with a mark (U+0344 is U+0308
            // U+0301) is excluded by rule, not listed with the others.
            const bool startsWithMark =
                p->combining_class != 0 || utf8proc_get_property(parts[0])->combining_class != 0;
            if (n == 1 || p->comp_exclusion || startsWithMark) {
                // A singleton or an excluded composition: NFC never writes it.
                change.set(c);
                std::string one;
                AppendUtf8(c, one);
                for (const char32_t d : NfcChars(one)) {
                    Mark(d, false, false, true);
                    images.emplace_back(d, c);
                }
                continue;
            }
            variant.set(c);
            for (utf8proc_ssize_t k = 1; k < n && k < 8; ++k)
                Mark(static_cast<char32_t>(parts[k]), true, true, true);
            // What c is composed from: its first part and the next, and
            // (one step back) the rest composed and the last mark.
            compositions.emplace_back(static_cast<char32_t>(parts[0]),
                                      static_cast<char32_t>(parts[1]));
            if (n > 2 && n <= 8) {
                std::string rest;
                for (utf8proc_ssize_t k = 0; k + 1 < n; ++k)
                    AppendUtf8(static_cast<char32_t>(parts[k]), rest);
                const std::vector<char32_t> base = NfcChars(rest);
                if (base.size() == 1)
                    compositions.emplace_back(base[0], static_cast<char32_t>(parts[n - 1]));
            }
        }
        // Hangul composes by rule, not by table.
        for (char32_t c = 0xAC00; c <= 0xD7A3; ++c)
            variant.set(c);
        for (char32_t c = 0x1161; c <= 0x11C2; ++c)
            if (c <= 0x1175 || c >= 0x11A8)
                Mark(c, true, true, true);
        for (const auto& [linux, windows] : glossik::detail::forms::kLinuxForms) {
            change.set(linux);
            variant.set(windows);
            images.emplace_back(windows, linux);
        }
        // A character a mark may join into another stands for that one too:
        // a file's カ with U+3099 after it is ガ, never カ.
        for (const auto& [base, mark] : compositions)
            Mark(base, false, false, true);
        std::sort(images.begin(), images.end());
        std::sort(compositions.begin(), compositions.end());
        compositions.erase(std::unique(compositions.begin(), compositions.end()),
                           compositions.end());
    }
};

void WriteRanges(std::FILE* out, const char* name, const std::bitset<kTableEnd>& set)
{
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (char32_t c = 0; c < kTableEnd; ++c)
        if (set.test(c)) {
            if (!ranges.empty() && ranges.back().second + 1 == c)
                ranges.back().second = c;
            else
                ranges.emplace_back(c, c);
        }
    std::fprintf(out, "constexpr CodeRange %s[%zu] = {\n", name, ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::fprintf(out, "%s{0x%05X, 0x%05X},%s", i % 4 == 0 ? "    " : "",
                     static_cast<unsigned>(ranges[i].first),
                     static_cast<unsigned>(ranges[i].second),
                     i % 4 == 3 || i + 1 == ranges.size() ? "\n" : " ");
    std::fprintf(out, "};\n\n");
}

void WritePairs(std::FILE* out, const char* name,
                const std::vector<std::pair<char32_t, char32_t>>& pairs)
{
    std::fprintf(out, "constexpr CodePair %s[%zu] = {\n", name, pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        std::fprintf(out, "%s{0x%05X, 0x%05X},%s", i % 4 == 0 ? "    " : "",
                     static_cast<unsigned>(pairs[i].first), static_cast<unsigned>(pairs[i].second),
                     i % 4 == 3 || i + 1 == pairs.size() ? "\n" : " ");
    std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.inc\n", argv[0]);
        return 2;
    }
    const Tables t;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time by tools/make-form-tables.cpp from utf8proc "
                 "%s; do not edit.\n\n",
                 utf8proc_version());
    WriteRanges(out, "kChangeRanges", t.change);
    WriteRanges(out, "kJoinsRanges", t.joins);
    WriteRanges(out, "kVariantRanges", t.variant);
    WritePairs(out, "kImages", t.images);
    WritePairs(out, "kCompositions", t.compositions);
    return std::fclose(out) == 0 ? 0 : 1;
}
