// Base forms in the core: a text's base form as the search tries it, and
// terms in a text found by their words' base forms, with the folds, as the
// window's terms-in-a-text mode asks the index for them.

#include "glossik/BaseForms.h"
#include "glossik/Glossary.h"
#include "glossik/TermIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glossik {
namespace {

struct FormCase {
    const char* text;
    const char* base;
};

class TextOfTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(TextOfTest, IsTheDictionaryFormWithoutTrailingAuxiliaries)
{
    ASSERT_TRUE(BaseForms::Shared().Ready()) << BaseForms::Shared().Problem();
    EXPECT_EQ(BaseForms::Shared().TextOf(GetParam().text), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextOfTest,
    ::testing::Values(FormCase{"書いた", "書く"}, FormCase{"書きます", "書く"},
                      FormCase{"書いて", "書く"}, FormCase{"書かない", "書く"},
                      FormCase{"書かれる", "書く"}, FormCase{"書かせる", "書く"},
                      FormCase{"書かれていた", "書く"}, FormCase{"食べさせられた", "食べる"},
                      FormCase{"高かった", "高い"}, FormCase{"高くない", "高い"},
                      FormCase{"削除しました", "削除する"}, FormCase{"削除される", "削除する"},
                      // A Latin word's stem keeps its letters' case; blanks stay.
                      FormCase{"Printers", "Printer"}, FormCase{"restarted jobs", "restart job"},
                      // Nothing but auxiliaries, or no word: the text itself.
                      FormCase{"です", "です"}, FormCase{"", ""}, FormCase{"。", "。"}),
    [](const auto& info) { return std::to_string(info.index); });

EntryTable Utf8Sources(const std::vector<std::string>& sources)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    for (const std::string& s : sources)
        table.Add(s, "x", {});
    return table;
}

std::vector<ListedTerm> Listed(const std::vector<std::string>& sources, const std::string& text,
                               const TermIndexOptions& options)
{
    TermIndex index;
    index.Build(Utf8Sources(sources), options);
    return index.List(text);
}

TEST(BaseFormTerms, FoundByTheirWordsBaseFormsInOrder)
{
    TermIndexOptions on;
    on.baseForms = true;
    const std::vector<std::string> sources{"削除する", "print job", "restart", "job print"};
    // 削除しました: 削除 and し, the bytes of the text's own words.
    EXPECT_EQ(Listed(sources, "削除しました", on), (std::vector<ListedTerm>{{0, {0, 9}}}));
    // In order only: "job print" is not in "printed jobs".
    EXPECT_EQ(Listed(sources, "printed jobs", on), (std::vector<ListedTerm>{{1, {0, 12}}}));
    EXPECT_EQ(Listed(sources, "they restarted", on), (std::vector<ListedTerm>{{2, {5, 9}}}));
    // Off, none of them.
    EXPECT_TRUE(Listed(sources, "削除しました printed jobs restarted", {}).empty());
    // Found as they stand too: the earlier place counts.
    EXPECT_EQ(Listed(sources, "restart, restarted", on), (std::vector<ListedTerm>{{2, {0, 7}}}));
}

TEST(BaseFormTerms, WholeWordsOnly)
{
    TermIndexOptions on;
    on.baseForms = true;
    // "art" is a word of its own, not a part of restart's stem.
    EXPECT_TRUE(Listed({"art"}, "restarted", on).empty());
}

TEST(FoldedTerms, TheTextsOwnCharactersAreListed)
{
    TermIndexOptions folded;
    folded.folds.width = true;
    folded.folds.kana = true;
    // ﾌｧｲﾙ is 12 bytes of UTF-8, ホゾン 9 after a particle of 3.
    EXPECT_EQ(Listed({"ファイル", "ほぞん"}, "ﾌｧｲﾙをホゾン", folded),
              (std::vector<ListedTerm>{{0, {0, 12}}, {1, {15, 9}}}));
    EXPECT_TRUE(Listed({"ファイル", "ほぞん"}, "ﾌｧｲﾙをホゾン", {}).empty());
}

TEST(FoldedTerms, WithBaseFormsToo)
{
    TermIndexOptions both;
    both.baseForms = true;
    both.folds.width = true;
    EXPECT_EQ(Listed({"削除する", "ファイル"}, "ﾌｧｲﾙを削除しました", both),
              (std::vector<ListedTerm>{{1, {0, 12}}, {0, {15, 9}}}));
}

} // namespace
} // namespace glossik
