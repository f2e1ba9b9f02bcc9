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
    // A character without a code counts 2 in the fallback, so two of them
    // and あ reach the shortest cut (4): one of them and あ stay whole.
    WriteTerms("a\x82\xa0 hit\r\n");
    Open();
    Search(QStringLiteral("😀あ"));
    EXPECT_EQ(unit_->SearchText, "\n\x82\xa0");
    EXPECT_EQ(unit_->HitCount, 0);
    Search(QStringLiteral("é😀あ"));
    EXPECT_EQ(unit_->SearchText, "\n\n");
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

// The same glossary saved as UTF-8 (with and without a mark) and UTF-16:
// the same hits, the same cells on screen, the same final search text.
QByteArray Utf16Le(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

TEST_F(TypedWindowTest, UnicodeCopiesOfTheGlossaryShowWhatTheCodePageCopyShows)
{
    const std::string utf8 = encoding::ToUtf8({kTerms.constData(), std::size_t(kTerms.size())});
    const QByteArray forms[] = {QByteArray::fromStdString(utf8),
                                "\xEF\xBB\xBF" + QByteArray::fromStdString(utf8),
                                Utf16Le(QString::fromStdString(utf8))};
    // Texts with characters under several codes, counterparts and a cut.
    const QString texts[] = {QStringLiteral("≒"),          QStringLiteral("∵"),
                             QStringLiteral("から〜まで"), QStringLiteral("¥100"),
                             QStringLiteral("か\u3099"),   QStringLiteral("からまであいうえお"),
                             QStringLiteral("髙")};
    WriteTerms(kTerms);
    TFZel& form = Open();
    for (const QString& text : texts) {
        WriteTerms(kTerms);
        Search(text);
        QStringList want;
        for (int row = 0; row < unit_->HitCount; ++row)
            want << form.Sgrid->CellText(0, row) + "|" + form.Sgrid->CellText(1, row);
        const QString wantText = QString::fromStdString(encoding::ToUtf8(unit_->SearchText));
        for (const QByteArray& bytes : forms) {
            WriteTerms(bytes);
            Search(text);
            QStringList got;
            for (int row = 0; row < unit_->HitCount; ++row)
                got << form.Sgrid->CellText(0, row) + "|" + form.Sgrid->CellText(1, row);
            EXPECT_EQ(got, want) << text.toStdString() << " in "
                                 << bytes.left(3).toHex().toStdString();
            EXPECT_EQ(QString::fromStdString(unit_->SearchText), wantText) << text.toStdString();
        }
    }
}

// The window judges a file's encoding from its first bytes and checks the
// rest as it searches: a file that shows its encoding only far in is
// searched again in it, with the typed text put into that encoding, and the
// rows shown are those of the second search alone.
TEST_F(TypedWindowTest, AGlossaryShowingItsEncodingLateIsSearchedInIt)
{
    QByteArray ascii;
    int threes = 0;
    for (int i = 0; ascii.size() < 40000; ++i) {
        ascii += "word" + QByteArray::number(i) + " to_" + QByteArray::number(i % 5) + "\r\n";
        threes += i % 5 == 3;
    }
    const QByteArray utf8Nihon = "\xE6\x97\xA5\xE6\x9C\xAC to_japan\r\n";
    const QByteArray cp932Nihon = "\x93\xFA\x96\x7B to_japan\r\n";
    TFZel& form = Open();
    // Either way 日本 stands once in the file's own encoding, last.
    for (const QByteArray& bytes : {ascii + utf8Nihon, utf8Nihon + ascii + cp932Nihon}) {
        WriteTerms(bytes);
        Search(QStringLiteral("日本"));
        ASSERT_EQ(unit_->HitCount, 1) << bytes.left(6).toHex().toStdString();
        EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("日本"));
        EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("to japan"));
        Search(QStringLiteral("to 3"));
        EXPECT_EQ(unit_->HitCount, threes);
        EXPECT_EQ(form.Sgrid->RowCount(), threes);
        EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("word3"));
        EXPECT_EQ(form.Sgrid->CellText(0, threes - 1).left(4), QStringLiteral("word"));
    }
}

TEST_F(TypedWindowTest, AUtf8GlossaryFindsWhatTheCodePageCannotHold)
{
    WriteTerms("\xF0\x9F\x98\x80 smile\n\xE3\x81\x82 a\n");
    TFZel& form = Open();
    Search(QStringLiteral("😀"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("😀"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("smile"));
}

} // namespace
} // namespace glossik::ui::test
