// The glossaries in use as the keys keep them: FILE then MORE all on when
// there is no LIST; LIST's order and glossaries off only while FILE and MORE
// still name what it has on.

#include "GlossaryList.h"

#include <gtest/gtest.h>

namespace glossik {
namespace {

struct ListCase {
    const char* what;
    QString file;
    QStringList more;
    QString list;
    QList<ListedGlossary> expected;
};

TEST(GlossaryList, FromTheKeys)
{
    const ListCase cases[] = {
        {"an older file: FILE alone", "word.txt", {}, {}, {{"word.txt", true}}},
        {"FILE and MORE, no LIST",
         "a.txt",
         {"/g/b.tsv", "/g/c.tbx"},
         {},
         {{"a.txt", true}, {"/g/b.tsv", true}, {"/g/c.tbx", true}}},
        {"an empty FILE names none", "", {"/g/b.tsv"}, {}, {{"/g/b.tsv", true}}},
        {"LIST in step: its order and the one off",
         "a.txt",
         {"/g/c.tbx"},
         "0\t/g/b.tsv\n1\ta.txt\n1\t/g/c.tbx",
         {{"/g/b.tsv", false}, {"a.txt", true}, {"/g/c.tbx", true}}},
        {"all off: FILE empty",
         "",
         {},
         "0\ta.txt\n0\t/g/b.tsv",
         {{"a.txt", false}, {"/g/b.tsv", false}}},
        // An older window picked other files since: they are in use, and
        // what was off stays listed, off, after them.
        {"an older window changed FILE",
         "new.txt",
         {},
         "0\t/g/b.tsv\n1\ta.txt",
         {{"new.txt", true}, {"/g/b.tsv", false}}},
        {"an older window turned one back on by MORE",
         "a.txt",
         {"/g/b.tsv"},
         "1\ta.txt\n0\t/g/b.tsv",
         {{"a.txt", true}, {"/g/b.tsv", true}}},
        {"lines of another kind are passed over",
         "a.txt",
         {},
         "x\ty\n1\ta.txt\n2\tz\n0\t",
         {{"a.txt", true}}},
        {"a name with a tab in it",
         "a\tb.txt",
         {},
         "1\ta\tb.txt\n0\t/g/c\td.tsv",
         {{"a\tb.txt", true}, {"/g/c\td.tsv", false}}},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(ListFromKeys(c.file, c.more, c.list), c.expected) << c.what;
}

TEST(GlossaryList, WrittenAsReadAndOnlyWhenNeeded)
{
    const QList<ListedGlossary> list{{"/g/b.tsv", false}, {"a.txt", true}, {"/g/c.tbx", true}};
    EXPECT_TRUE(NeedsList(list));
    EXPECT_EQ(NamesInUse(list), (QStringList{"a.txt", "/g/c.tbx"}));
    EXPECT_EQ(ListFromKeys("a.txt", {"/g/c.tbx"}, ListText(list)), list);
    EXPECT_FALSE(NeedsList({{"a.txt", true}, {"/g/c.tbx", true}}));
}

} // namespace
} // namespace glossik
