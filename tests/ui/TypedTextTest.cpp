// The window's search command with texts as Unix input methods and web
// pages give them, over a term file that stores characters under each of
// their codes; and the window shows every byte as the companion does.

#include "WindowFixture.h"

#include "glossik/Cp932Encoding.h"

namespace glossik::ui::test {
namespace {

// ≒ in JIS row 2 and NEC row 13, 髙 and ⅰ as NEC-selected and IBM
// extensions, ∵ under all three, and ～ ― － ∥ ￠ ￡ ￢ ¥ ‾ が once each.
const QByteArray kTerms = "\x81\xe0 jis-nearly\r\n"
                          "\x87\x90 nec-nearly\r\n"
                          "\xee\xe0 nec-taka\r\n"
                          "\xfb\xfc ibm-taka\r\n"
                          "\xee\xef nec-one\r\n"
                          "\xfa\x40 ibm-one\r\n"
                          "\x81\xe6 jis-because\r\n"
                          "\x87\x9a nec-because\r\n"
                          "\xfa\x5b ibm-because\r\n"
                          "\x82\xa9\x82\xe7\x81\x60\x82\xdc\x82\xc5 tilde\r\n"
                          "\x81\x5c bar\r\n"
                          "\x81\x7c minus\r\n"
                          "\x81\x61 parallel\r\n"
                          "\x81\x91 cent\r\n"
                          "\x81\x92 pound\r\n"
                          "\x81\xca not\r\n"
                          "\\100 yen\r\n"
                          "~ overline\r\n"
                          "\x82\xaa ga\r\n";

using TypedWindowTest = WindowFixture;

struct TypedCase {
    const char* name;
    const char* typed; // UTF-8
    QStringList hits;  // second fields, in file order
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedTextTest : public WindowFixture,
                      public ::testing::WithParamInterface<std::tuple<TypedCase, int>> {};

TEST_P(TypedTextTest, FindsEveryCodeOfWhatWasTyped)
{
    const auto& [c, prefix] = GetParam();
    WriteTerms(kTerms);
    TFZel& form = Open();
    if (prefix)
        QTest::mouseClick(form.Sb2, Qt::LeftButton);
    ASSERT_EQ(unit_->PrefixMode, prefix);
    Search(QString::fromUtf8(c.typed));
    QStringList seconds;
    for (int row = 0; row < unit_->HitCount; ++row)
        seconds << form.Sgrid->model()->data(form.Sgrid->model()->index(row, 1)).toString();
    EXPECT_EQ(seconds, c.hits);
    EXPECT_EQ(unit_->HitCount, c.hits.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    ::testing::Combine(
        ::testing::Values(TypedCase{"NearlyEqual", "≒", {"jis-nearly", "nec-nearly"}},
                          TypedCase{"Taka", "髙", {"nec-taka", "ibm-taka"}},
                          TypedCase{"SmallRomanOne", "ⅰ", {"nec-one", "ibm-one"}},
                          TypedCase{"Because", "∵", {"jis-because", "nec-because", "ibm-because"}},
                          TypedCase{"EmDash", "—", {"bar"}}, TypedCase{"MinusSign", "−", {"minus"}},
                          TypedCase{"DoubleVerticalLine", "‖", {"parallel"}},
                          TypedCase{"CentSign", "¢", {"cent"}},
                          TypedCase{"PoundSign", "£", {"pound"}},
                          TypedCase{"NotSign", "¬", {"not"}}, TypedCase{"YenSign", "¥100", {"yen"}},
                          TypedCase{"Overline", "‾", {"overline"}},
                          TypedCase{"DecomposedGa", "か\u3099", {"ga"}}),
        ::testing::Values(0, 1)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Prefix" : "Regular");
    });

TEST_F(TypedWindowTest, WaveDashInATextFindsTheWholeText)
{
    WriteTerms(kTerms);
    TFZel& form = Open();
    Search(QStringLiteral("から〜まで"));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(unit_->SearchText, "\x82\xa9\x82\xe7\x81\x60\x82\xdc\x82\xc5"); // no fallback cut
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("から～まで"));
}

TEST_F(TypedWindowTest, ACharacterWithoutACodeSpoilsNothingAfterIt)
{
    // Before, every character after the first rejected one was rejected too.
    WriteTerms("a\x82\xa0 hit\r\n");
    Open();
    Search(QStringLiteral("é😀あ"));
    EXPECT_EQ(unit_->SearchText, "\n\n\x82\xa0");
    EXPECT_EQ(unit_->HitCount, 0);
}

TEST_F(TypedWindowTest, ShowsEveryByteAsTheCompanionDoes)
{
    // Every single byte and every lead byte before every byte, decoded in one
    // go by the window and by the companion's conversion.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int next = 0; next < 256; ++next)
            if (lead <= 0x9F || lead >= 0xE0)
                all.append({'x', static_cast<char>(lead), static_cast<char>(next)});
    EXPECT_EQ(FromCp932(all), QString::fromStdString(encoding::ToUtf8(all)));
    EXPECT_EQ(FromCp932("x\x85\x41y"), QStringLiteral("x\uFFFDy"));
    EXPECT_EQ(FromCp932("\x1a\x1c\x7f"), QStringLiteral("\x1a\x1c\x7f"));
}

} // namespace
} // namespace glossik::ui::test
