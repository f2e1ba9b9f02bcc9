// A TBX glossary in the window: the languages it is read in (Japanese with
// English where it has both, else its own with the first other, else the
// pair chosen for it and kept under TBXL), named in a row's tooltip, and a
// term's status marked in its row and its detail line.

#include "WindowFixture.h"

#include "TbxLanguageChoices.h"
#include "results/StatusMark.h"
#include "window/Colours.h"
#include "window/FormLook.h"
#include "window/TbxLanguagesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QPushButton>

#include <sys/stat.h>

namespace glossik::ui::test {
namespace {

// English, German and Japanese, in that order: the companion's rule alone
// would pair English with German.
const QByteArray kThreeLanguages = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX-Basic" xml:lang="en-US"><text><body>
 <termEntry id="c1"><descrip type="definition">outputs on paper</descrip>
  <langSet xml:lang="en"><tig><term>printer</term></tig></langSet>
  <langSet xml:lang="de"><tig><term>Drucker</term></tig></langSet>
  <langSet xml:lang="ja"><tig><term>プリンター</term></tig></langSet>
 </termEntry>
 <termEntry id="c2">
  <langSet xml:lang="en"><tig><term>print device</term>
   <termNote type="administrativeStatus">deprecatedTerm-admn-sts</termNote></tig>
   <tig><term>printing machine</term><termNote type="administrativeStatus">forbidden</termNote></tig></langSet>
  <langSet xml:lang="ja"><tig><term>印刷装置</term></tig></langSet>
 </termEntry>
</body></text></martif>
)";

class TbxWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        WriteFile(work_.filePath("g.tbx"), kThreeLanguages);
        WriteIni("FILE=g.tbx\n");
    }
    void TearDown() override
    {
        SetTbxLanguageTestAnswer({});
        WindowFixture::TearDown();
    }
    QString Key() const { return QFileInfo(work_.filePath("g.tbx")).absoluteFilePath(); }
    // How many pixels of the warning colour the row's target cell begins with.
    int WarningPixels(int row)
    {
        TFZel& form = *form_;
        const QRect cell = form.Sgrid->visualRect(form.Sgrid->model()->index(row, 1));
        const QImage shot = form.Sgrid->viewport()->grab().toImage();
        int found = 0;
        // Red, whatever the edges' smoothing makes of it.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.left() + 16; ++x) {
                const QColor c(shot.pixel(x, y));
                found += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
            }
        return found;
    }
};

TEST_F(TbxWindowTest, JapaneseIsPairedWithEnglishAndTheTooltipSaysSo)
{
    TFZel& form = Open();
    Search(QStringLiteral("プリンター"));
    ASSERT_EQ(unit_->HitCount, 1) << form.Lb_ex->text().toStdString();
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("プリンター"));
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("printer"));
    EXPECT_EQ(form.RowTip(0), QStringLiteral("g.tbx（ja → en）\noutputs on paper"));
    // The target is searched too, and finds the same entry.
    Search(QStringLiteral("printer"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("プリンター"));
}

TEST_F(TbxWindowTest, WithoutJapaneseTheDocumentsLanguageGoesWithTheNext)
{
    QByteArray two = kThreeLanguages;
    two.replace("xml:lang=\"ja\"", "xml:lang=\"fr\"");
    WriteFile(work_.filePath("g.tbx"), two);
    TFZel& form = Open();
    Search(QStringLiteral("printer"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("Drucker"));
    EXPECT_TRUE(form.RowTip(0).startsWith(QStringLiteral("g.tbx（en-US → de）")))
        << form.RowTip(0).toStdString();
}

TEST_F(TbxWindowTest, AForbiddenTermIsMarkedInItsRowAndItsDetailLine)
{
    WriteIni("FILE=g.tbx\nDET=1\n");
    TFZel& form = Open();
    Search(QStringLiteral("印刷装置"));
    ASSERT_EQ(unit_->HitCount, 2);
    const QAbstractItemModel* cells = form.Sgrid->model();
    EXPECT_EQ(cells->index(0, 1).data(GridCells::kStatusRole).toInt(), int(TermStatus::Deprecated));
    EXPECT_EQ(cells->index(1, 1).data(GridCells::kStatusRole).toInt(), int(TermStatus::Forbidden));
    EXPECT_EQ(cells->index(1, 0).data(GridCells::kStatusRole).toInt(), 0);
    // Copied as it stands: the mark is drawn, not part of the text.
    EXPECT_EQ(form.Sgrid->RowText(1), QStringLiteral("印刷装置\tprinting machine"));
    form.Sgrid->setCurrentIndex(cells->index(0, 0));
    EXPECT_GT(WarningPixels(1), 10);
    EXPECT_EQ(WarningPixels(0), 0) << "the selected row's mark is in its highlighted text";
    form.Sgrid->setCurrentIndex(cells->index(1, 0));
    EXPECT_EQ(form.Lb_detail->text(), QStringLiteral("× 使用禁止　｜　g.tbx"));
    EXPECT_GT(WarningPixels(0), 10);
    EXPECT_EQ(form.RowTip(0), QStringLiteral("g.tbx（ja → en）\n△ 非推奨"));
}

// Every face the package may draw with holds both marks.
TEST_F(TbxWindowTest, TheFormsFaceDrawsTheMarks)
{
    TFZel& form = Open();
    const QFontMetrics metrics(form.Sgrid->font());
    for (const TermStatus status : {TermStatus::Forbidden, TermStatus::Deprecated})
        EXPECT_TRUE(metrics.inFont(StatusMark(status).at(0)))
            << StatusMark(status).toStdString() << " in "
            << form.Sgrid->font().family().toStdString();
    EXPECT_GE(Contrast(kWarningText, kWindowBackground), kTextContrast);
}

TEST_F(TbxWindowTest, APairChosenIsUsedKeptAndForgotten)
{
    TFZel& form = Open();
    Search(QStringLiteral("プリンター"));
    std::vector<TbxGlossary> offered;
    SetTbxLanguageTestAnswer([&](const std::vector<TbxGlossary>& glossaries) {
        offered = glossaries;
        return std::optional<TbxLanguageAnswer>({glossaries.front().key, "de,ja"});
    });
    form.TbxLanguages1->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front().key, Key());
    EXPECT_TRUE(offered.front().pair.isEmpty());
    // Searched again at once in the new pair, and kept before the close.
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("Drucker"));
    EXPECT_EQ(IniValue("TBXL"), Key() + "\tde ja");
    Search(QStringLiteral("Drucker"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("プリンター"));
    ASSERT_TRUE(form.close());

    TFZel& again = Open();
    Search(QStringLiteral("Drucker"));
    EXPECT_EQ(unit_->HitCount, 1);
    SetTbxLanguageTestAnswer([&](const std::vector<TbxGlossary>& glossaries) {
        offered = glossaries;
        return std::optional<TbxLanguageAnswer>({glossaries.front().key, QString()});
    });
    again.TbxLanguages1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(offered.front().pair, QStringLiteral("de,ja"));
    EXPECT_TRUE(IniValue("TBXL").isEmpty());
    Search(QStringLiteral("プリンター"));
    EXPECT_EQ(unit_->HitCount, 1);
}

TEST_F(TbxWindowTest, ChosenLanguagesTheFileLacksAreNamedInTheStatus)
{
    WriteIni("FILE=g.tbx\nTBXL=" + Key().toUtf8() + "\\tfr ja\n");
    TFZel& form = Open();
    ASSERT_EQ(unit_->TbxLanguages.value(Key()), QStringLiteral("fr,ja"));
    Search(QStringLiteral("プリンター"));
    EXPECT_EQ(unit_->HitCount, 0);
    EXPECT_EQ(form.Lb_ex->text(),
              kLanguagesMissing.arg(QStringLiteral("g.tbx"), QStringLiteral("fr → ja")));
}

// Where the settings cannot be written (a FIFO in the file's place), the
// window says so and reads in the chosen pair for the rest of the run.
TEST_F(TbxWindowTest, APairThatCannotBeKeptIsSaidAndStillUsed)
{
    TFZel& form = Open();
    ASSERT_TRUE(QFile::remove(IniPath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(IniPath()).constData(), 0600), 0);
    SetTbxLanguageTestAnswer([&](const std::vector<TbxGlossary>& glossaries) {
        return std::optional<TbxLanguageAnswer>({glossaries.front().key, "de,ja"});
    });
    form.TbxLanguages1->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("TBXL"))) << errors_.first().toStdString();
    Search(QStringLiteral("Drucker"));
    ASSERT_EQ(unit_->HitCount, 1);
    EXPECT_EQ(form.Sgrid->CellText(1, 0), QStringLiteral("プリンター"));
    QFile::remove(IniPath());
}

// A settings file of an older window stays without the key until a pair
// is chosen; lines that are no name and pair are passed over.
TEST_F(TbxWindowTest, OlderSettingsStayValid)
{
    TFZel& form = Open();
    Search(QStringLiteral("プリンター"));
    ASSERT_TRUE(form.close());
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/TBXL"));
    WriteIni("FILE=g.tbx\nTBXL=no tab\\n\\tja en\\n/a\\tja\\n/b\\tja \\n/c\\tja en\n");
    const QMap<QString, QString> choices = ReadTbxLanguageChoices();
    EXPECT_EQ(choices, (QMap<QString, QString>{{QStringLiteral("/c"), QStringLiteral("ja,en")}}));
    EXPECT_FALSE(KeepableTbxGlossaryName(QStringLiteral("/a\tb")));
    EXPECT_FALSE(KeepableTbxGlossaryName(QStringLiteral("/a\nb")));
    // A value that is no text (a list) costs the choices only, and is named.
    WriteIni("FILE=g.tbx\nTBXL=a, b\n");
    TFZel& again = Open();
    EXPECT_TRUE(unit_->TbxLanguages.isEmpty());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("TBXL")));
    Search(QStringLiteral("プリンター"));
    EXPECT_EQ(unit_->HitCount, 1);
    EXPECT_FALSE(again.Lb_ex->text().isEmpty());
}

// The dialog itself: the file's languages come off the GUI thread, a pair
// of one language twice cannot be taken, and OK gives the pair.
TEST_F(TbxWindowTest, TheDialogOffersTheFilesLanguages)
{
    TFZel& form = Open();
    QStringList offered;
    bool sameRefused = false;
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QList<QComboBox*> boxes = dialog->findChildren<QComboBox*>();
        ASSERT_EQ(boxes.size(), 3); // the glossary, the source's language, the target's
        QComboBox* first = boxes[1];
        QComboBox* second = boxes[2];
        EXPECT_TRUE(QTest::qWaitFor([&] { return first->isEnabled(); }, 10000));
        for (int i = 0; i < first->count(); ++i)
            offered << first->itemText(i);
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        first->setCurrentIndex(first->findText(QStringLiteral("de")));
        second->setCurrentIndex(second->findText(QStringLiteral("de")));
        sameRefused = !ok->isEnabled();
        second->setCurrentIndex(second->findText(QStringLiteral("ja")));
        ok->click();
    });
    const std::optional<TbxLanguageAnswer> answer =
        AskForTbxLanguages(&form, {{Key(), work_.filePath("g.tbx"), QString()}});
    EXPECT_EQ(offered, (QStringList{"自動", "en", "de", "ja"}));
    EXPECT_TRUE(sameRefused);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->key, Key());
    EXPECT_EQ(answer->pair, QStringLiteral("de,ja"));
}

TEST_F(TbxWindowTest, WithNoTbxInUseTheMenuSaysSo)
{
    WriteTerms("file ファイル\r\n");
    WriteIni("FILE=word.txt\n");
    TFZel& form = Open();
    bool asked = false;
    SetTbxLanguageTestAnswer([&](const std::vector<TbxGlossary>&) {
        asked = true;
        return std::optional<TbxLanguageAnswer>();
    });
    form.TbxLanguages1->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.first().contains(QStringLiteral("TBX")));
}

} // namespace
} // namespace glossik::ui::test
