// A UTF-8 or UTF-16 glossary written by a Linux conversion (WAVE DASH for
// FULLWIDTH TILDE, YEN SIGN for the backslash, compatibility ideographs,
// decomposed kana) finds what its code page 932 copy finds, for every form a
// person can type, in both modes and through the fallback; and the fallback
// cuts a text with a character the code page cannot hold at the same place
// whatever the glossary is saved as.

#include "index/ChunkIndex.h"
#include "index/CpuFeatures.h"
#include "source/StreamingLimits.h"
#include "text/UnicodeForms.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/TermSearch.h"
#include "glossik/Utf8Encode.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <utf8proc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace glossik::test {
namespace {

std::string Utf8(char32_t c)
{
    std::string out;
    AppendUtf8(c, out);
    return out;
}

// The typed text put into the form a file of the given encoding is searched in.
void TypedToFile(void* typed, TextEncoding encoding, SearchState& state)
{
    const auto& text = *static_cast<const std::string*>(typed);
    state.SearchText = *(encoding == TextEncoding::Utf8 ? encoding::Utf8SearchTextFromUtf8(text)
                                                        : encoding::SearchTextFromUtf8(text));
}

enum class Saved { Cp932, Utf8, Utf8Bom, Utf16 };

// The glossary, given in UTF-8, as bytes of a saved copy.
std::string SaveAs(const std::string& utf8, Saved saved)
{
    switch (saved) {
    case Saved::Cp932: {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            utf8proc_int32_t c = 0;
            i += static_cast<std::size_t>(
                utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                                 static_cast<utf8proc_ssize_t>(utf8.size() - i), &c));
            const int code = encoding::EncodeChar(static_cast<char32_t>(c));
            if (code < 0)
                ADD_FAILURE() << "no code for U+" << std::hex << c;
            if (code >= 0x100)
                out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
        return out;
    }
    case Saved::Utf8:
        return utf8;
    case Saved::Utf8Bom:
        return "\xEF\xBB\xBF" + utf8;
    case Saved::Utf16: {
        std::string out = "\xFF\xFE";
        for (std::size_t i = 0; i < utf8.size();) {
            utf8proc_int32_t c = 0;
            i += static_cast<std::size_t>(
                utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                                 static_cast<utf8proc_ssize_t>(utf8.size() - i), &c));
            auto unit = [&](unsigned u) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
            };
            if (c >= 0x10000) {
                unit(0xD800 + ((static_cast<unsigned>(c) - 0x10000) >> 10));
                unit(0xDC00 + ((static_cast<unsigned>(c) - 0x10000) & 0x3FF));
            } else {
                unit(static_cast<unsigned>(c));
            }
        }
        return out;
    }
    }
    return {};
}

struct Outcome {
    std::vector<std::string> firsts; // each hit's first field, in UTF-8
    std::string finalText;           // the text the last pass looked for, in UTF-8
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    os << "[";
    for (const auto& f : o.firsts)
        os << f << " ";
    return os << "] final '" << o.finalText << "'";
}

// The hits as the one form shows them: the code page copy shows its
// characters in their Windows forms, a UTF-8 copy as the file has them.
Outcome InOneForm(Outcome o)
{
    for (std::string& f : o.firsts)
        f = detail::forms::Canonical(f);
    return o;
}

class FileFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::temp_directory_path() /
                ("glossik-forms-" + std::to_string(::getpid()) + ".txt");
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Searches the glossary saved as given, both streamed from the file and
    // from a loaded table, which must agree.
    Outcome Search(const std::string& glossary, Saved saved, const std::string& typed, int prefix)
    {
        const std::string bytes = SaveAs(glossary, saved);
        std::ofstream(path_, std::ios::binary) << bytes;
        const SearchTextHook hook{&TypedToFile, const_cast<std::string*>(&typed)};
        auto shown = [](TextEncoding e, std::string_view field) {
            return e == TextEncoding::Utf8 ? std::string(field) : encoding::ToUtf8(field);
        };
        Outcome streamed;
        SearchState state;
        state.PrefixMode = prefix;
        EXPECT_EQ(SearchTermFile(
                      path_.string(), state,
                      [&](int64_t, std::string_view left, std::string_view) {
                          streamed.firsts.push_back(shown(state.Encoding, left));
                      },
                      HitDetail::Fields, FileEncoding::Detect, hook),
                  LoadStatus::Loaded);
        streamed.finalText = shown(state.Encoding, state.SearchText);

        // The table, read whole: entries and index rather than the stream.
        TermTable table;
        EXPECT_EQ(table.LoadTermFile(path_.string()), LoadStatus::Loaded);
        EXPECT_GE(table.EntryCount(), 1);
        Outcome loaded;
        SearchState again;
        again.PrefixMode = prefix;
        SearchTerms(
            table, again,
            [&](int64_t, std::string_view left, std::string_view) {
                loaded.firsts.push_back(shown(table.Encoding(), left));
            },
            hook);
        loaded.finalText = shown(table.Encoding(), again.SearchText);
        EXPECT_EQ(loaded, streamed) << "table and stream differ for '" << typed << "'";
        return streamed;
    }

    std::filesystem::path path_;
};

struct Forms {
    char32_t linux, windows;
};
// The pairs a Linux conversion writes differently, and the two ASCII bytes
// the code page shows as YEN SIGN and OVERLINE.
const Forms kForms[] = {
    {0x301C, 0xFF5E}, {0x2212, 0xFF0D}, {0x2016, 0x2225}, {0x2014, 0x2015},
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}, {0x00A5, '\\'},
    {0x203E, '~'},    {0x00A6, 0xFFE4}, {0x00C5, 0x212B},
};

TEST_F(FileFormsTest, EveryFormInTheFileIsFoundByEveryTypedFormAsInTheCodePageCopy)
{
    for (const Forms& f : kForms) {
        for (char32_t written : {f.linux, f.windows}) {
            const std::string w = Utf8(written);
            // Entries that hold the character at the start, inside and at the
            // end of a field, one without it, and a second field that begins
            // with it for the prefix search.
            const std::string glossary = w + "ab 一" + w + "\r\nあ" + w + "い ka" + w +
                                         "\r\nplain text\r\nえ " + w + "_end\r\n";
            // The code page copy shows what every copy should find: it holds
            // the one code of both forms.
            const std::string reference = glossary;
            for (char32_t typedChar : {f.linux, f.windows}) {
                const std::string t = Utf8(typedChar);
                const std::string texts[] = {
                    t,                   // regular: three entries
                    t + "ab",            // regular, from the start of a field
                    "あ" + t + "いxyzw", // found only by the fallback's 6-byte cut
                };
                for (int prefix : {0, 1}) {
                    for (const std::string& text : texts) {
                        const Outcome want = Search(reference, Saved::Cp932, text, prefix);
                        for (Saved saved : {Saved::Utf8, Saved::Utf8Bom, Saved::Utf16})
                            EXPECT_EQ(InOneForm(Search(glossary, saved, text, prefix)), want)
                                << "written U+" << std::hex << static_cast<unsigned>(written)
                                << " typed '" << text << "' prefix " << prefix << " saved "
                                << static_cast<int>(saved);
                    }
                }
                // Each finds something, so the table compares hits, not nothing.
                EXPECT_EQ(Search(reference, Saved::Cp932, t, 0).firsts.size(), 3u) << t;
                EXPECT_EQ(Search(reference, Saved::Cp932, "あ" + t + "いxyzw", 0).firsts.size(), 1u)
                    << t;
            }
        }
    }
}

TEST_F(FileFormsTest, TextsHoldingTheFormsFindTheirEntries)
{
    // As a glibc conversion of an EUC-JP dictionary writes them.
    const std::string glossary = "Ｂ\u2212スプライン b-spline\r\n"
                                 "#1\u301C#1 range\r\n"
                                 "\u00A5100 yen\r\n"
                                 "C:\\dir path\r\n";
    struct Case {
        const char* typed;
        int prefix;
        std::size_t hits;
    } cases[] = {
        {"Ｂ－スプライン", 0, 1},
        {"Ｂ\u2212スプライン", 0, 1},
        {"#1～#1", 0, 1},
        {"#1\u301C#1", 0, 1},
        {"Ｂ－ス", 1, 1},
        {"Ｂ\u2212ス", 1, 1},
        {"¥", 0, 2},
        {"\\", 0, 2},
        {"¥1", 1, 1},
    };
    for (std::size_t longEntry : {std::size_t{64 * 1024}, std::size_t{5}}) {
        detail::SetStreamingLimits(longEntry, longEntry == 5 ? 7 : SIZE_MAX);
        for (const Case& c : cases) {
            const Outcome want = Search(glossary, Saved::Cp932, c.typed, c.prefix);
            EXPECT_EQ(want.firsts.size(), c.hits) << c.typed;
            for (Saved saved : {Saved::Utf8, Saved::Utf8Bom, Saved::Utf16})
                EXPECT_EQ(InOneForm(Search(glossary, saved, c.typed, c.prefix)), InOneForm(want))
                    << c.typed << " long entry " << longEntry;
        }
    }
    detail::SetStreamingLimits();
}

TEST_F(FileFormsTest, CompatibilityIdeographsAndDecomposedKanaInTheFile)
{
    // U+FA19 is NFC U+795E; か + U+3099 is NFC が (6 bytes against 3).
    const std::string glossary = "\uFA19様 kamisama\r\n"
                                 "か\u3099っこう gakkou_か\u3099\r\n"
                                 "か kana_ka\r\n"
                                 "ﾊﾟﾝ pan\r\n"
                                 "e\u0301t natsu\r\n"
                                 "A\u030Angs unit\r\n";
    struct Case {
        const char* typed;
        int prefix;
        std::vector<std::string> firsts;
    } cases[] = {
        {"神様", 0, {"\uFA19様"}},
        {"\uFA19様", 0, {"\uFA19様"}},
        {"神", 1, {"\uFA19様"}},
        {"が", 0, {"か\u3099っこう"}},
        {"か\u3099っこう", 0, {"か\u3099っこう"}},
        {"がっ", 1, {"か\u3099っこう"}},
        {"gakkou が", 0, {"か\u3099っこう"}}, // the field's underscore as a blank
        {"ou が", 0, {"か\u3099っこう"}},
        {"神様がいるよね", 0, {"\uFA19様"}}, // the fallback's cut
        {"ﾊﾟﾝ", 0, {"ﾊﾟﾝ"}},                 // half-width kana stay apart
        // A bare base never finds the character a mark makes of it.
        {"か", 0, {"か"}},
        {"か", 1, {"か"}},
        {"kana", 1, {"か"}},
        {"e", 0, {}},
        {"\u00E9", 0, {"e\u0301t"}},
        {"A", 0, {}},
        {"A", 1, {}},
        {"\u00C5ngs", 0, {"A\u030Angs"}},
    };
    // Also with entries judged as they stream by, in pieces, and tiny reads.
    const std::pair<std::size_t, std::size_t> limits[] = {{64 * 1024, SIZE_MAX}, {4, 3}, {9, 64}};
    for (const auto& [longEntry, readSize] : limits) {
        detail::SetStreamingLimits(longEntry, readSize);
        for (const Case& c : cases)
            for (Saved saved : {Saved::Utf8, Saved::Utf8Bom, Saved::Utf16})
                EXPECT_EQ(Search(glossary, saved, c.typed, c.prefix).firsts, c.firsts)
                    << c.typed << " saved " << static_cast<int>(saved) << " long entry "
                    << longEntry;
    }
    detail::SetStreamingLimits();
}

TEST_F(FileFormsTest, TheFallbackCountsACharacterTheCodePageCannotHoldAlike)
{
    // 𠮷 and é have no code page 932 code: a stand-in byte there, themselves
    // in UTF-8; both count 2, so the 6- and 4-byte cuts fall alike.
    const std::string glossary = "spreadsheet hyou\r\nspread x\r\nspring haru\r\n"
                                 "cafeteria shokudou\r\ncaffe c\r\n";
    for (const char* typed : {"sprea𠮷", "café", "spr𠮷ing", "caf\u0065\u0301"}) {
        const Outcome want = Search(glossary, Saved::Cp932, typed, 0);
        EXPECT_FALSE(want.firsts.empty()) << typed;
        for (Saved saved : {Saved::Utf8, Saved::Utf8Bom, Saved::Utf16})
            EXPECT_EQ(Search(glossary, saved, typed, 0), want) << typed;
    }
    EXPECT_EQ(Search(glossary, Saved::Utf8, "sprea𠮷", 0).finalText, "sprea");
    EXPECT_EQ(Search(glossary, Saved::Utf8, "café", 0).finalText, "caf");
}

// The quick scan for changes must let through every character the form
// changes: each one alone, and after bytes that put it at every place of
// the vector loop.
TEST(UnicodeForms, EveryChangeIsFound)
{
    std::size_t changes = 0;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string one = Utf8(c);
        // With a starter before it, so that a mark has something to join.
        const std::string text = "a" + one;
        const bool changed = detail::forms::Canonical(text) != text;
        const bool mark = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class;
        if (!changed && !mark)
            continue;
        ++changes;
        const std::size_t at = detail::forms::NextChange(text.data(), 0, text.size());
        ASSERT_EQ(at, 1u) << "U+" << std::hex << static_cast<unsigned>(c);
        const std::string padded = std::string(13 + c % 19, 'x') + one + "yyyyyyyyyyyyyyyyyy";
        ASSERT_EQ(detail::forms::NextChange(padded.data(), 0, padded.size()), 13 + c % 19)
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(changes, 2000u);
}

// A chunk is compared as its bytes stand unless it holds a change that
// bears on the text: so wherever a change makes the text appear or vanish,
// the text's filter must find that change. Each change alone, after each of
// the text's characters, and inside the text; and the text decomposed.
TEST(UnicodeForms, TheFilterFindsEveryChangeThatBearsOnTheText)
{
    std::vector<char32_t> changes;
    for (char32_t c = 0x80; c < 0x30000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string text = "a" + Utf8(c);
        if (detail::forms::NextChange(text.data(), 0, text.size()) == 1)
            changes.push_back(c);
    }
    ASSERT_GT(changes.size(), 2000u);
    for (const char* typed : {"がっこう", "～", "神様", "\\x", "~", "パーク", "Åström", "ǻ", "−１",
                              "−", "ダ", "―１", "￠"}) {
        const std::string text = detail::forms::Canonical(typed);
        ASSERT_TRUE(detail::forms::HoldsVariant(text)) << typed;
        const detail::forms::ChangeFilter filter(text);
        // the text's character boundaries
        std::vector<std::size_t> cuts;
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                cuts.push_back(i);
        cuts.push_back(text.size());
        auto check = [&](const std::string& file, char32_t c) {
            const bool raw = file.find(text) != std::string::npos;
            const bool canonical = detail::forms::Canonical(file).find(text) != std::string::npos;
            if (raw == canonical)
                return;
            const std::string padded = std::string(70, 'q') + file + std::string(70, 'q');
            EXPECT_LT(filter.Next(padded.data(), 0, padded.size()), padded.size())
                << typed << " U+" << std::hex << static_cast<unsigned>(c);
        };
        for (const char32_t c : changes) {
            const std::string one = Utf8(c);
            check(one, c);
            for (std::size_t cut : cuts)
                check(text.substr(0, cut) + one + text.substr(cut), c);
        }
        utf8proc_uint8_t* nfd = nullptr;
        const auto n =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                         static_cast<utf8proc_ssize_t>(text.size()), &nfd,
                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
        ASSERT_GE(n, 0);
        check(std::string(reinterpret_cast<const char*>(nfd), static_cast<std::size_t>(n)), 0);
        std::free(nfd);
    }
    // Nothing that bears on がっこう: a file full of other changes passes.
    const detail::forms::ChangeFilter kana(detail::forms::Canonical("がっこう"));
    const std::string others =
        std::string(100, 'x') + "\u301C\uFA19\u00A5\u0301\u309Aか" + std::string(100, 'x');
    EXPECT_EQ(kana.Next(others.data(), 0, others.size()), others.size());
    const std::string dakuten = others + "\u3099" + std::string(100, 'y');
    EXPECT_EQ(kana.Next(dakuten.data(), 0, dakuten.size()), others.size());
}

// The index looks for the filter's changes as it reads a chunk, and a chunk
// it finds none in is searched as it stands: every change the filter would
// find, anywhere in a chunk (block edges, the last bytes), must be seen by
// every scan this machine has, and a chunk without one ruled out.
TEST(UnicodeForms, TheIndexSeesEveryChangeTheFilterWouldFind)
{
    std::string clean;
    while (clean.size() < 300)
        clean += "がっこう school\nスプライン spline\n";
    clean += "end x";
    std::size_t active = 0;
    for (const char* typed : {"～", "がっこう", "￥", "¬", "ǻ", "ダ", "−１"}) {
        const std::string text = detail::forms::Canonical(typed);
        const detail::forms::ChangeFilter filter(text);
        const detail::ChangePatterns patterns = filter.Patterns();
        if (!patterns.Active())
            continue;
        ++active;
        std::vector<std::string> flagged;
        for (char32_t c = 0x80; c < 0x30000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const std::string probe = "q" + Utf8(c) + "q";
            if (filter.Next(probe.data(), 0, probe.size()) < probe.size())
                flagged.push_back(Utf8(c));
        }
        ASSERT_FALSE(flagged.empty()) << typed;
        for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
            detail::UseInstructionSet(scan);
            detail::ChunkIndex index;
            ASSERT_TRUE(index.Build(clean.data(), clean.size(), true, {}, &patterns));
            const bool vector = scan != detail::InstructionSet::Portable;
            EXPECT_EQ(index.ChangesRuledOut(), vector) << typed;
            for (const std::string& change : flagged)
                for (std::size_t at : {std::size_t{0}, std::size_t{62}, std::size_t{63},
                                       std::size_t{64}, std::size_t{191}, clean.size() - 1}) {
                    std::string chunk = clean;
                    chunk.insert(at, change);
                    ASSERT_TRUE(index.Build(chunk.data(), chunk.size(), true, {}, &patterns));
                    ASSERT_FALSE(index.ChangesRuledOut()) << typed << " at " << at;
                }
        }
        detail::UseInstructionSet(detail::InstructionSet::Widest);
    }
    EXPECT_GE(active, 4u);
}

// The filter's vector steps (16, 32 and 64 bytes a step) find a change
// where the portable one does: at a vector's edge, in the last bytes the
// steps leave to it, after text of other non-ASCII characters.
TEST(UnicodeForms, EveryScanFindsTheFirstChangeWhereItStands)
{
    std::string base;
    while (base.size() < 300)
        base += "abc 日本語 x\t"; // lead bytes all of 0xC2 and above, no change among them
    std::size_t active = 0;
    for (const char* typed : {"～", "がっこう", "￥", "¬", "ǻ", "ダ", "−１", "Åström"}) {
        const detail::forms::ChangeFilter filter(detail::forms::Canonical(typed));
        if (!filter.Patterns().Active())
            continue; // no vector step: the full scan
        ++active;
        // The first and last change the filter flags under each lead byte.
        std::map<unsigned char, std::pair<std::string, std::string>> byLead;
        for (char32_t c = 0x80; c < 0x30000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const std::string one = Utf8(c);
            const std::string probe = "q" + one + "q";
            if (filter.Next(probe.data(), 0, probe.size()) != 1)
                continue;
            auto [at, added] = byLead.try_emplace(static_cast<unsigned char>(one[0]), one, one);
            at->second.second = one;
        }
        std::vector<std::string> flagged;
        for (const auto& [lead, firstAndLast] : byLead) {
            flagged.push_back(firstAndLast.first);
            flagged.push_back(firstAndLast.second);
        }
        ASSERT_FALSE(flagged.empty()) << typed;
        for (const detail::InstructionSet scan : detail::InstructionSetsHere()) {
            detail::UseInstructionSet(scan);
            EXPECT_EQ(filter.Next(base.data(), 0, base.size()), base.size()) << typed;
            for (const std::string& change : flagged)
                for (std::size_t at :
                     {0, 1, 15, 16, 31, 32, 63, 64, 66, 127, 128, 200, 297, 299, 300}) {
                    // at a character boundary of base at or after at
                    while (at < base.size() &&
                           (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80)
                        ++at;
                    const std::string text = base.substr(0, at) + change + base.substr(at);
                    EXPECT_EQ(filter.Next(text.data(), 0, text.size()), at)
                        << typed << " at " << at << " scan " << static_cast<int>(scan);
                }
        }
        detail::UseInstructionSet(detail::InstructionSet::Widest);
    }
    EXPECT_GE(active, 4u);
}

TEST(UnicodeForms, CopyMapsOffsetsBackToTheFile)
{
    detail::forms::CanonicalCopy copy;
    const std::string file = "ab\tか\u3099x\n\uFA19\u301C z";
    ASSERT_TRUE(copy.Make(file));
    EXPECT_EQ(copy.Text(), "ab\tがx\n神～ z");
    for (std::size_t boundary : {std::size_t{0}, std::size_t{2}, std::size_t{3}, std::size_t{10},
                                 std::size_t{11}, std::size_t{18}, file.size()})
        EXPECT_EQ(copy.ToFile(copy.ToCopy(boundary)), boundary) << boundary;
    EXPECT_EQ(copy.ToCopy(10), 7u); // after が, 3 bytes shorter
    const std::string plain = "ab\tかx～\n";
    EXPECT_FALSE(copy.Make(plain)); // the Windows forms are the one form already
}

} // namespace
} // namespace glossik::test
