// The folds in the window: the context menu's 表記の同一視 items, kept
// under FOLD (a file without the key stays without it until a fold is
// turned on), and the window's search with them, in code page 932, UTF-8
// and UTF-16 glossaries and both modes, marking the file's own characters.

#include "WindowFixture.h"
#include "results/StringGrid.h"

namespace glossik::ui::test {
namespace {

class FoldingTest : public WindowFixture {
protected:
    // The items checked, in the menu's order.
    static QString Checked(TFZel& form)
    {
        QStringList on;
        for (QAction* item : form.Fold1->actions())
            if (item->isChecked())
                on << item->objectName();
        return on.join(QLatin1Char(','));
    }
};

// One round trip: the settings before the start, at most one menu choice, and what the menu and
// the settings hold afterwards.
struct KeyCase {
    const char* name;
    QByteArray ini;       // besides FILE
    const char* toggle;   // the item chosen once, "" for none
    const char* checked;  // the items checked afterwards
    const char* written;  // FOLD as the closing writes it
    // Needed because an empty FOLD and an absent one both have "" in written; this tells them
    // apart.
    bool written_ = true; // false: the key stays absent
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; failures then show the case name instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class FoldKeyTest : public FoldingTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FoldKeyTest, RoundTrip)
{
    const KeyCase& c = GetParam();
    WriteIni("FILE=word.txt\n" + c.ini);
    TFZel& form = Open();
    if (*c.toggle) {
        // The lookup goes by object name, so toggle must name an action that is a child of Fold1.
        form.Fold1->findChild<QAction*>(QLatin1String(c.toggle))->trigger();
        QCoreApplication::processEvents(); // the menu's commands are queued
    }
    EXPECT_EQ(Checked(form), QLatin1String(c.checked));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniHas(QStringLiteral("FOLD")), c.written_);
    EXPECT_EQ(IniValue(QStringLiteral("FOLD")), QLatin1String(c.written));
}

// "all" is read as five folds; choosing FoldCase1 turns one off, and the closing writes the other
// four by name. An unknown word such as "wide" turns nothing on, and the key is written back
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldKeyTest,
    ::testing::Values(KeyCase{"NoKeyStaysWithout", "", "", "", "", false},
                      KeyCase{"NoKeyTurnedOn", "", "FoldKana1", "FoldKana1", "kana"},
                      KeyCase{"ListRead", "FOLD=width small\n", "", "FoldWidth1,FoldSmall1",
                              "width small"},
                      KeyCase{"AllRead", "FOLD=all\n", "FoldCase1",
                              "FoldKana1,FoldWidth1,FoldLong1,FoldSmall1", "kana width long small"},
                      KeyCase{"LastTurnedOffKeepsTheKey", "FOLD=case\n", "FoldCase1", "", ""},
                      KeyCase{"UnknownListTakesNoFold", "FOLD=wide\n", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The glossary in each encoding the window reads.
enum class File { Cp932, Utf8, Utf16 };

// Turns the same UTF-8 text into the bytes of one encoding, so each search case runs on equal
// content. Both Unicode forms start with a byte order mark.
QByteArray GlossaryIn(File file, const char* utf8)
{
    if (file == File::Cp932)
        return Cp932(utf8);
    if (file == File::Utf8)
        return "\xef\xbb\xbf" + QByteArray(utf8);
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes("\xff\xfe");
    for (const QChar c : text) {
        // Low byte first, to agree with the FF FE mark: ほ, U+307B, becomes 7B 30.
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

struct SearchCase {
    const char* name;
    const char* fold; // FOLD
    const char* typed;
    int prefix;
    // Empty when the search must find nothing.
    const char* first; // the one hit's first field
    // Counted in the file's characters, not the typed ones: typed パン has two, but ﾊﾟﾝ in the file
    // has three, so the mark is (0, 3).
    QPoint mark;       // its mark there, (start, length) in characters
    bool utf8Only = false;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every character here must exist in code page 932, as the text is written in that encoding too. A
// new line must not match an existing search, because each case expects one hit or none.
const char kGlossary[] = "ほぞん save\r\nファイル file\r\nＵＳＢ memory\r\n設定 settings\r\n"
                         "コンピューター computer\r\nウィルス virus\r\nTokyo city\r\n"
                         "ΑΘΗΝΑ athens\r\nМОСКВА moscow\r\nﾊﾟﾝ bread\r\nかつて once\r\n";

class FoldSearchTest : public FoldingTest,
                       public ::testing::WithParamInterface<std::tuple<SearchCase, File>> {};

TEST_P(FoldSearchTest, FindsAndMarksTheFilesCharacters)
{
    const auto& [c, file] = GetParam();
    WriteTerms(GlossaryIn(file, kGlossary));
    WriteIni("FILE=word.txt\nFOLD=" + QByteArray(c.fold) + "\n");
    TFZel& form = Open();
    // Set on the unit after the window is open and before the search that uses it.
    unit_->PrefixMode = c.prefix;
    Search(QString::fromUtf8(c.typed));
    ASSERT_EQ(unit_->HitCount, *c.first ? 1 : 0) << form.Lb_ex->text().toStdString();
    // Without a hit there is no row whose text or marks could be compared.
    if (!*c.first)
        return;
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QString::fromUtf8(c.first));
    const QAbstractItemModel* model = form.Sgrid->model();
    // Comparing the whole list also fails on a second, unwanted mark.
    EXPECT_EQ(model->data(model->index(0, 0), GridCells::kMarkRole).value<QList<QPoint>>(),
              QList<QPoint>{c.mark});
}

// Typed and found lengths may differ: コンピューターー has eight characters, yet the mark covers the seven
// in the file. The last case repeats the typed text of the first with no fold on, which shows that
// the fold makes the hit.
const SearchCase kSearches[] = {
    {"Kana", "kana", "ホゾン", 0, "ほぞん", {0, 3}},
    {"KanaPrefix", "kana", "ホゾ", 1, "ほぞん", {0, 2}},
    {"WidthHalfWidthTyped", "width", "ﾌｧｲﾙ", 0, "ファイル", {0, 4}},
    {"WidthHalfWidthInTheFile", "width", "パン", 1, "ﾊﾟﾝ", {0, 3}},
    {"WidthLatin", "width", "USB", 1, "ＵＳＢ", {0, 3}},
    {"CaseFirstField", "case", "tokyo", 1, "Tokyo", {0, 5}},
    {"CaseGreek", "case", "αθηνα", 0, "ΑΘΗΝΑ", {0, 5}},
    {"CaseCyrillic", "case", "москва", 1, "МОСКВА", {0, 6}},
    {"LongAtTheEnd", "long", "コンピューターー", 1, "コンピューター", {0, 7}},
    {"Small", "small", "ウイルス", 0, "ウィルス", {0, 4}},
    {"SmallLeavesTheSokuon", "small", "かって", 1, "", {}},
    {"All", "all", "こんぴゅーた", 1, "コンピューター", {0, 7}},
    {"NoneIsThePlainSearch", "", "ホゾン", 1, "", {}},
};

std::string SearchName(const ::testing::TestParamInfo<std::tuple<SearchCase, File>>& info)
{
    // Indexed by the value of File, so the order must follow the enum. Names come out like
    // "KanaCp932" and stay unique across the 13 × 3 combinations.
    static const char* const files[] = {"Cp932", "Utf8", "Utf16"};
    return std::string(std::get<0>(info.param).name) +
           files[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldSearchTest,
                         ::testing::Combine(::testing::ValuesIn(kSearches),
                                            ::testing::Values(File::Cp932, File::Utf8,
                                                              File::Utf16)),
                         SearchName);

TEST_F(FoldingTest, AnItemTakesEffectAtTheNextSearch)
{
    WriteTerms(Cp932("ほぞん save\r\n"));
    TFZel& form = Open();
    unit_->PrefixMode = 1;
    Search(QStringLiteral("ホゾン"));
    EXPECT_EQ(unit_->HitCount, 0);
    form.FoldKana1->trigger();
    QCoreApplication::processEvents();
    // The same text in the same window and mode now hits, so the fold alone explains the change
    // from 0 to 1, without a restart or a new pick.
    Search(QStringLiteral("ホゾン"));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("ほぞん"));
}

} // namespace
} // namespace glossik::ui::test
