// Terms in a text in the window: the third mode by the menu and by its key,
// the mode button's 文 and where a click on it goes, Enter listing the
// terms of the box's text with where each stands, the index kept until its
// file changes, and a 64 KiB paste that leaves the window's events turning.

#include "WindowFixture.h"
#include "glossik/BaseForms.h"
#include "handover/HandOver.h"
#include "results/SearchRun.h"
#include "window/FormLook.h"

#include <QClipboard>
#include <QGuiApplication>

#include <future>

namespace glossik::ui::test {
namespace {

class InTextTest : public WindowFixture {
protected:
    static void Key(QWidget* on, QKeyCombination key)
    {
        QTest::keyClick(on, key.key(), key.keyboardModifiers());
    }
    QStringList Column(int column) const
    {
        QStringList cells;
        for (int row = 0; row < form_->Sgrid->HitRows(); ++row)
            cells << form_->Sgrid->CellText(column, row);
        return cells;
    }
};

const QString kSentence = QStringLiteral("「印刷ジョブを削除してからプリンタを再起動します。」");

// From either described mode, the menu item and Ctrl+T turn the mode on and
// off; a click on 文 (or Ctrl+M) goes back to the mode it was turned on
// from, whose caption and hint come back as they were.
TEST_F(InTextTest, TheModeByMenuAndKeyAndBackByTheButton)
{
    for (const int prefix : {0, 1}) {
        SCOPED_TRACE(prefix);
        WriteIni(prefix ? "NOR=1\n" : "NOR=0\n");
        TFZel& form = Open();
        const QString caption = form.Sb2->Caption();
        const QString hint = form.Sb2->toolTip();
        EXPECT_EQ(caption, prefix ? QStringLiteral("前") : QStringLiteral("正"));
        EXPECT_FALSE(form.Lb_marks->isVisible());
        EXPECT_FALSE(form.InText1->isChecked());

        form.InText1->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("文"));
        EXPECT_EQ(form.Sb2->toolTip(),
                  prefix ? QStringLiteral("前方検索に変更") : QStringLiteral("正規検索に変更"));
        EXPECT_EQ(form.Sb2->accessibleName(), QStringLiteral("検索モード：文中の用語"));
        EXPECT_TRUE(form.InText1->isChecked());
        EXPECT_TRUE(form.Lb_marks->isVisible());
        EXPECT_EQ(form.Sgrid->geometry().top(), form.Lb_marks->geometry().bottom() + 1);

        Key(form.Edit1, TFZel::kInTextKey);
        EXPECT_EQ(form.Sb2->Caption(), caption);
        EXPECT_EQ(form.Sb2->toolTip(), hint);
        EXPECT_FALSE(form.Lb_marks->isVisible());
        EXPECT_EQ(form.Sgrid->geometry(), QRect(0, 80, 443, 169));

        Key(form.Sgrid, TFZel::kInTextKey);
        EXPECT_EQ(form.Sb2->Caption(), QStringLiteral("文"));
        QTest::mouseClick(form.Sb2, Qt::LeftButton);
        EXPECT_EQ(form.Sb2->Caption(), caption) << "a click goes back, not on";
        EXPECT_EQ(unit_->PrefixMode, prefix);

        Key(form.Edit1, TFZel::kInTextKey);
        Key(form.Edit1, TFZel::kModeKey);
        EXPECT_EQ(form.Sb2->Caption(), caption) << "Ctrl+M is the click";
        Key(form.Edit1, TFZel::kModeKey);
        EXPECT_NE(form.Sb2->Caption(), caption) << "and then switches as described";
        form.close();
        // The mode is not kept: the next window starts in the described one.
        EXPECT_EQ(IniValue("NOR"), prefix ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

// Enter lists the terms of the text, 印刷 hidden under 印刷ジョブ, from a
// code page 932 term file and a UTF-8 tab-separated glossary alike; each
// row says where its term stands, and the marks line marks it there.
TEST_F(InTextTest, EnterListsTheTermsAndWhereEachStands)
{
    WriteTerms(Cp932("印刷 いんさつ\r\n印刷ジョブ print_job\r\n削除 delete\r\nプリンタ printer\r\n"
                     "再起動 restart\r\n猫 cat\r\n"));
    const QString tab = work_.filePath(QStringLiteral("more.tsv"));
    WriteFile(tab, "ジョブ\tjob\tnote\n犬\tdog\n");
    TFZel& form = Open();
    unit_->MoreFiles << tab;
    form.SetInText(true);
    Search(kSentence);
    EXPECT_EQ(Column(0), QStringList({"印刷ジョブ", "削除", "プリンタ", "再起動", "ジョブ"}));
    EXPECT_EQ(Column(1), QStringList({"print job", "delete", "printer", "restart", "job"}));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("5") + QString(kFound));
    EXPECT_EQ(form.Height(), TFZel::kExpandedHeight);
    EXPECT_TRUE(form.RowTip(0).contains(QStringLiteral("文中の2文字目から5文字")))
        << form.RowTip(0).toStdString();
    EXPECT_TRUE(form.RowTip(2).contains(QStringLiteral("文中の14文字目から4文字")));
    EXPECT_TRUE(form.RowTip(4).contains(QStringLiteral("文中の4文字目から3文字")));
    EXPECT_TRUE(form.RowTip(4).contains(QStringLiteral("more.tsv")));
    // The chosen row's term is marked in its sentence, the others too.
    EXPECT_TRUE(form.Lb_marks->text().contains(QStringLiteral("bold\">印刷ジョブ</span>")))
        << form.Lb_marks->text().toStdString();
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(2, 0));
    EXPECT_TRUE(form.Lb_marks->text().contains(QStringLiteral("bold\">プリンタ</span>")));
    EXPECT_TRUE(form.Lb_marks->text().contains(QStringLiteral(">削除</span>")));
    EXPECT_EQ(form.Lb_marks->toolTip(), QStringLiteral("文中の14文字目から4文字"));
    // A paragraph is no search for Up and Down to bring back.
    EXPECT_TRUE(form.History().Entries().isEmpty());
    // Nothing found: the window says so, as a search does.
    Search(QStringLiteral("何もない"));
    EXPECT_EQ(form.Lb_ex->text(), QString(kNotFound));
    EXPECT_TRUE(form.Lb_marks->text().isEmpty());
}

// The index is kept while the file stays the same, and a change between
// two look-ups is seen at the second.
TEST_F(InTextTest, TheIndexIsKeptUntilItsGlossaryChanges)
{
    TFZel& form = Open();
    int reads = 0;
    form.Search().SetInTextRead(
        [&reads](const std::string& name, EntryTable& table, std::string& reason) {
            ++reads;
            return ReadGlossaryEntries(name, GlossaryFormat::Detect, table, FileEncoding::Detect,
                                       {}, &reason);
        });
    form.SetInText(true);
    // The example glossary was checked out long before: its identity holds.
    form.UseGlossaries({QStringLiteral(GLOSSIK_EXAMPLES_DIR "/word.txt")});
    Search(QStringLiteral("パソコンを再起動"));
    ASSERT_EQ(Column(0).value(0), QStringLiteral("パソコン"));
    Search(QStringLiteral("ノートパソコン"));
    EXPECT_EQ(Column(0).value(0), QStringLiteral("ノートパソコン"));
    EXPECT_EQ(reads, 1);

    // A file written just now: every look-up reads it, and sees each change.
    form.UseGlossaries({work_.filePath(QStringLiteral("word.txt"))});
    WriteTerms(Cp932("削除 delete\r\n"));
    Search(kSentence);
    EXPECT_EQ(Column(0), QStringList({"削除"}));
    WriteTerms(Cp932("削除 erase\r\nプリンタ printer\r\n"));
    Search(kSentence);
    EXPECT_EQ(Column(0), QStringList({"削除", "プリンタ"}));
    EXPECT_EQ(Column(1), QStringList({"erase", "printer"}));
    WriteTerms(QByteArray());
    Search(kSentence);
    EXPECT_EQ(form.Lb_ex->text(), QString(kNotFound));
    EXPECT_EQ(reads, 4);
}

// A 64 KiB paste goes into the box whole, and while its terms are listed
// (the glossary's read held here) the window's events go on.
TEST_F(InTextTest, A64KiBPasteIsTakenWholeAndNeverHoldsTheWindow)
{
    WriteTerms(Cp932("印 in\r\nジ ji\r\n"));
    TFZel& form = Open();
    form.SetSearchWaits(false);
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    form.Search().SetInTextRead(
        [gate](const std::string& name, EntryTable& table, std::string& reason) {
            gate.wait();
            return ReadGlossaryEntries(name, GlossaryFormat::Detect, table, FileEncoding::Detect,
                                       {}, &reason);
        });
    form.SetInText(true);
    // One repeated character, a line feed in it, and ジ once at the end:
    // 64 KiB of UTF-8.
    QString text = QString((kMaxInTextBytes - 4) / 3, QChar(0x5370));
    text.insert(100, u'\n');
    text += QStringLiteral("ジ");
    ASSERT_EQ(text.toUtf8().size(), kMaxInTextBytes);
    QGuiApplication::clipboard()->setText(text);
    form.Edit1->setFocus();
    QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
    const QString pasted = form.Edit1->text();
    ASSERT_EQ(pasted.size(), text.size()) << "the paste was cut";
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    ASSERT_TRUE(form.Search().Running());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 20000));
    EXPECT_TRUE(form.Search().Running()) << "ended before its glossary was read";
    EXPECT_TRUE(form.Lb_ex->text().startsWith(QString(kSearchStarted))) << "a search runs";
    open.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Search().Running(); }, 20000));
    EXPECT_EQ(Column(0), QStringList({"印", "ジ"}));
    EXPECT_TRUE(form.RowTip(0).contains(QStringLiteral("文中の1文字目から1文字")));
    EXPECT_TRUE(form.RowTip(1).contains(
        QStringLiteral("文中の%1文字目から1文字").arg(pasted.indexOf(QStringLiteral("ジ")) + 1)));
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(1, 0));
    EXPECT_TRUE(form.Lb_marks->text().contains(QStringLiteral("bold\">ジ</span>")));
}

// The folds and base forms chosen in the menu hold for the terms of a text
// too: ﾌｧｲﾙ finds ファイル with width folded, 削除しました finds 削除する by
// its base form, from a code page 932 term file, whose sources the
// analysers read in UTF-8.
TEST_F(InTextTest, TheFoldsAndBaseFormsHoldInTheMode)
{
    WriteTerms(Cp932("ファイル file\r\n削除する delete\r\n"));
    TFZel& form = Open();
    form.SetInText(true);
    const QString text = QStringLiteral("ﾌｧｲﾙを削除しました。");
    Search(text);
    EXPECT_EQ(form.Lb_ex->text(), QString(kNotFound));
    form.FoldWidth1->trigger();
    QCoreApplication::processEvents(); // the menu's commands are queued
    Search(text);
    EXPECT_EQ(Column(0), QStringList({"ファイル"}));
    if (!BaseForms::Shared().Ready())
        GTEST_SKIP() << "the analysers do not run here: " << BaseForms::Shared().Problem();
    form.BaseForms1->trigger();
    QCoreApplication::processEvents();
    Search(text);
    EXPECT_EQ(Column(0), QStringList({"ファイル", "削除する"}));
}

} // namespace
} // namespace glossik::ui::test
