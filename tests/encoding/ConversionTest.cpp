// The conversion both programs use: every byte and byte pair against the
// reference mapping, the code each character is written as, and typed texts
// as search texts.

#include "Reference.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/TermSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace glossik::test {
namespace {

using encoding::kReplacement;

std::string Utf8Of(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsLead(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte on its own, as the reference and the rules for what is no
// character say: the codec's C1 control at 0x80 and private-use characters
// at 0xA0 and 0xFD-0xFF show as U+FFFD, and so does a lead byte left alone.
char32_t ExpectedSingle(unsigned b)
{
    if (IsLead(b) || b == 0x80 || b == 0xA0 || b >= 0xFD)
        return kReplacement;
    return LoadReference().single[b];
}

// A lead byte and the byte after it: the pair's character; one U+FFFD for a
// pair the code page leaves empty; a U+FFFD for the lead and the byte read
// afresh when that byte cannot follow a lead byte.
std::u32string ExpectedPair(unsigned lead, unsigned next)
{
    const auto& pairs = LoadReference().pairs;
    if (const auto it = pairs.find(lead << 8 | next); it != pairs.end())
        return {it->second};
    if (next >= 0x40 && next <= 0xFC && next != 0x7F)
        return {kReplacement};
    return {kReplacement, ExpectedSingle(next)};
}

std::string Bytes(std::initializer_list<unsigned> bytes)
{
    std::string out;
    for (unsigned b : bytes)
        out += static_cast<char>(b);
    return out;
}

TEST(ConversionTest, EverySingleByteDecodesAsTheReference)
{
    for (unsigned b = 0; b < 256; ++b) {
        const std::string bytes = Bytes({b});
        const std::u32string want{ExpectedSingle(b)};
        EXPECT_EQ(encoding::ToUtf8(bytes), Utf8Of(want)) << std::hex << b;
        EXPECT_EQ(encoding::ToUtf16(bytes), std::u16string(want.begin(), want.end()))
            << std::hex << b;
    }
    // The control codes stand for themselves: no converter swaps in a look-alike.
    EXPECT_EQ(encoding::ToUtf8(Bytes({0x1A, 0x1C, 0x7F})), "\x1A\x1C\x7F");
}

TEST(ConversionTest, EveryByteAfterEveryLeadByteDecodesAsTheReference)
{
    // The companion's UTF-8 and the window's UTF-16 come from the same
    // decoding; both are checked against the reference, with a letter on
    // either side to show that a bad pair takes nothing from its neighbours.
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(lead))
            continue;
        for (unsigned next = 0; next < 256; ++next) {
            const std::string bytes = "x" + Bytes({lead, next}) + "y";
            const std::u32string want = U"x" + ExpectedPair(lead, next) + U"y";
            ASSERT_EQ(encoding::ToUtf8(bytes), Utf8Of(want)) << std::hex << lead << " " << next;
            ASSERT_EQ(encoding::ToUtf16(bytes), std::u16string(want.begin(), want.end()))
                << std::hex << lead << " " << next;
        }
        EXPECT_EQ(encoding::ToUtf8("x" + Bytes({lead})), "x\xEF\xBF\xBD") << std::hex << lead;
    }
    EXPECT_EQ(encoding::ToUtf8("x\x85\x41y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(encoding::ToUtf8("\x81\x60"), "\xEF\xBD\x9E"); // U+FF5E, the Windows mapping
}

TEST(ConversionTest, EveryCharacterIsWrittenAsTheCodeWindowsWrites)
{
    // Among codes of one character the lowest is written, except that the
    // NEC-selected IBM extensions give way to any other.
    std::map<char32_t, unsigned> written;
    for (const auto& [code, c] : LoadReference().pairs) {
        auto [it, fresh] = written.emplace(c, code);
        const bool necSelected = code >= 0xED40 && code <= 0xEEFC;
        const bool keptIsNecSelected = it->second >= 0xED40 && it->second <= 0xEEFC;
        if (!fresh && keptIsNecSelected && !necSelected)
            it->second = code;
    }
    for (const auto& [c, code] : written)
        EXPECT_EQ(encoding::EncodeChar(c), static_cast<int>(code)) << std::hex << code;
    for (unsigned b = 0; b < 0x80; ++b)
        EXPECT_EQ(encoding::EncodeChar(b), static_cast<int>(b));
    EXPECT_EQ(encoding::EncodeChar(0x9AD9), 0xFBFC); // 髙
    EXPECT_EQ(encoding::EncodeChar(0x2170), 0xFA40); // ⅰ
    EXPECT_EQ(encoding::EncodeChar(0x2252), 0x81E0); // ≒
    EXPECT_EQ(encoding::EncodeChar(0x2160), 0x8754); // Ⅰ
    EXPECT_EQ(encoding::EncodeChar(0xFFFD), -1);
    EXPECT_EQ(encoding::EncodeChar(0x1F600), -1);
}

TEST(ConversionTest, TypingWhatAFileShowsGivesTheCodeItIsMatchedAs)
{
    // The search text for the character a code shows is that code's matched
    // form in the core: what is typed and what is stored meet.
    for (const auto& [code, c] : LoadReference().pairs) {
        std::string stored = Bytes({code >> 8, code & 0xFF});
        cp932::CanonicalInPlace(stored.data(), stored.size());
        EXPECT_EQ(encoding::SearchTextFromUtf8(encoding::ToUtf8(Bytes({code >> 8, code & 0xFF}))),
                  stored)
            << std::hex << code;
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (ExpectedSingle(b) == kReplacement)
            continue;
        EXPECT_EQ(encoding::SearchTextFromUtf8(encoding::ToUtf8(Bytes({b}))), Bytes({b}))
            << std::hex << b;
    }
}

struct TypedCase {
    const char* name;
    const char* typed; // UTF-8
    std::string bytes; // the search text
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedTextTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedTextTest, BecomesTheSearchText)
{
    EXPECT_EQ(encoding::SearchTextFromUtf8(GetParam().typed), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    ::testing::Values(
        // What Unix input methods and JIS-based converters give.
        TypedCase{"WaveDash", "〜", "\x81\x60"},
        TypedCase{"WaveDashInAText", "から〜まで", "\x82\xa9\x82\xe7\x81\x60\x82\xdc\x82\xc5"},
        TypedCase{"MinusSign", "−", "\x81\x7c"}, TypedCase{"DoubleVerticalLine", "‖", "\x81\x61"},
        TypedCase{"EmDash", "—", "\x81\x5c"}, TypedCase{"CentSign", "¢", "\x81\x91"},
        TypedCase{"PoundSign", "£", "\x81\x92"}, TypedCase{"NotSign", "¬", "\x81\xca"},
        TypedCase{"BrokenBar", "¦", "\xfa\x55"}, TypedCase{"YenSign", "¥100", "\\100"},
        TypedCase{"Overline", "‾", "~"},
        // The Windows forms themselves.
        TypedCase{"FullwidthTilde", "～", "\x81\x60"}, TypedCase{"HorizontalBar", "―", "\x81\x5c"},
        // Decomposed forms, as file names and some web pages hold them.
        TypedCase{"DecomposedGa", "か\u3099", "\x82\xaa"},
        TypedCase{"DecomposedPa", "ハ\u309A", "\x83\x70"},
        TypedCase{"DecomposedWord", "ガ\u3099ス", "\x83\x4b\n\x83\x58"},
        TypedCase{"AngstromSign", "\u212B", "\x81\xf0"},
        TypedCase{"ComposedAWithRing", "Å", "\x81\xf0"},
        TypedCase{"CompatibilityIdeograph", "\uFA19", "\x90\x5f"}, // 神
        // Characters with more than one code: the one Windows writes.
        TypedCase{"Taka", "髙", "\xfb\xfc"}, TypedCase{"NearlyEqual", "≒", "\x81\xe0"},
        TypedCase{"SmallRomanOne", "ⅰ", "\xfa\x40"},
        // Half-width kana stay single bytes; their voiced mark is not composed.
        TypedCase{"HalfWidthGa", "ｶﾞ", "\xb6\xde"},
        // A character with no code matches nothing and spoils nothing after it.
        TypedCase{"OutsideTheCodePage", "😀", "\n"},
        TypedCase{"OutsideInTheMiddle", "日😀本", "\x93\xfa\n\x96\x7b"},
        TypedCase{"WaveDashAfterOutside", "é〜", "\n\x81\x60"},
        TypedCase{"TwoOutsideThenKana", "😀😀あ", "\n\n\x82\xa0"},
        TypedCase{"AccentedLatin", "e\u0301x", "\nx"},
        TypedCase{"ControlCodes", "\x1a\x1c\x7f", "\x1a\x1c\x7f"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversionTest, TextThatIsNotUtf8IsRefused)
{
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
        EXPECT_EQ(encoding::SearchTextFromUtf8(bad), std::nullopt) << bad;
        EXPECT_FALSE(encoding::IsUtf8Text(bad)) << bad;
    }
    // The check in place says what the conversion says.
    for (const std::string_view good :
         {std::string_view(""), std::string_view("a\0b", 3), std::string_view("\xe7\x94\xa8"),
          std::string_view("\xf0\x9f\x98\x80 e\xcc\x81")}) {
        EXPECT_TRUE(encoding::SearchTextFromUtf8(good).has_value());
        EXPECT_TRUE(encoding::IsUtf8Text(good));
    }
}

TEST(ConversionTest, CodePointsOutsideUnicodeHaveNoCode)
{
    EXPECT_EQ(encoding::SearchTextFromUtf32(std::u32string{U'a', char32_t{0xD800}, U'b'}), "a\nb");
    EXPECT_EQ(encoding::SearchTextFromUtf32(std::u32string{U'a', char32_t{0x110000}, U'b'}),
              "a\nb");
    EXPECT_EQ(encoding::SearchTextFromUtf32(U"か\u3099〜"), "\x82\xaa\x81\x60");
}

} // namespace
} // namespace glossik::test
