// "Add a term…": prefilled from the selected hit or the search text, the
// line appended to the person's own glossary, and that glossary searched
// from then on with the others.

#include "WindowFixture.h"
#include "window/FormLook.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace glossik::ui::test {
namespace {

class AddTermTest : public WindowFixture {
protected:
    // Answers the dialog with `answer`, keeping what it was prefilled with.
    void Answer(std::optional<TermLine> answer)
    {
        SetTermTestAnswer([this, answer](const TermLine& prefilled) {
            asked_ = prefilled;
            return answer;
        });
    }
    QByteArray Mine() const
    {
        QFile file(MyGlossaryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    std::optional<TermLine> asked_;
};

TEST_F(AddTermTest, FromTheSearchTextAndFoundAtTheNextSearch)
{
    WriteTerms("other x\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("preferences"));
    ASSERT_EQ(form.Lb_ex->text(), kNotFound);
    Answer(TermLine{"preferences", "設定", "環境設定とは訳さない"});
    QTest::keyClick(form.Edit1, TFZel::kAddTermKey.key(), TFZel::kAddTermKey.keyboardModifiers());
    ASSERT_TRUE(asked_);
    EXPECT_EQ(asked_->source, QStringLiteral("preferences"));
    EXPECT_TRUE(asked_->target.isEmpty());
    EXPECT_EQ(Mine(), QByteArray("preferences\t設定\t環境設定とは訳さない\n"));
    Search(QStringLiteral("preferences"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("設定"));
    EXPECT_EQ(form.RowTip(0), QStringLiteral("my-glossary.tsv\n環境設定とは訳さない"));
    EXPECT_TRUE(errors_.isEmpty());
}

// The favourite: the selected hit, as it is, into my glossary.
TEST_F(AddTermTest, TheSelectedHitIsPrefilled)
{
    WriteTerms("file x_one\r\nfiles y_two\r\n");
    TFZel& form = Open();
    Search(QStringLiteral("file"));
    form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(1, 0));
    Answer(std::nullopt); // cancelled
    form.AddTerm1->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(asked_);
    EXPECT_EQ(asked_->source, QStringLiteral("files"));
    EXPECT_EQ(asked_->target, QStringLiteral("y two"));
    EXPECT_FALSE(QFileInfo::exists(MyGlossaryFile()));
}

#ifndef _WIN32 // FIFOs in the file system are POSIX's
// A FIFO at my glossary's place: the term is refused with the reason, and
// the search does not wait on it.
TEST_F(AddTermTest, AFifoInItsPlaceIsReportedAndNotSearched)
{
    WriteTerms("file x\r\n");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(MyGlossaryFile()).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(MyGlossaryFile()).constData(), 0600), 0);
    TFZel& form = Open();
    Answer(TermLine{"a", "b", ""});
    form.AddTerm1Click();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("通常のファイルではありません")));
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(), QStringLiteral("1") + kFound);
}
#endif

} // namespace
} // namespace glossik::ui::test
