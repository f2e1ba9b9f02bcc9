// The list of the glossaries in use, through its real widgets: the facts of
// each, order, on and off, added and removed, kept across a restart in the
// keys older windows read the same way; an older settings file reads as it
// always did; 1,000 glossaries, one of them hung, leave the list usable;
// every missing glossary is named whole; always on top is kept.

#include "WindowFixture.h"
#include "window/FormLook.h"
#include "window/GlossaryFactsWorker.h"
#include "window/GlossaryListDialog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <condition_variable>
#include <functional>
#include <mutex>

#include <sys/stat.h>

namespace glossik::ui::test {
namespace {

class GlossaryListTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(other_.isValid());
        WriteTerms(Cp932("file ファイル\r\nfolder フォルダ\r\n"));
        WriteFile(other_.filePath("team.tsv"),
                  "# tab-separated\nfile\tファイル（チーム）\tnote\nx\ty\nz\tw\n");
        WriteFile(other_.filePath("client.tbx"),
                  "<?xml version=\"1.0\"?><martif xml:lang=\"en\"><text><body><termEntry>"
                  "<langSet xml:lang=\"en\"><tig><term>file</term></tig></langSet>"
                  "<langSet xml:lang=\"ja\"><tig><term>書類</term></tig></langSet>"
                  "</termEntry></body></text></martif>");
    }
    void TearDown() override
    {
        GlossaryFactsWorker::SetTestSource({});
        WindowFixture::TearDown();
    }

    void Pick(const QStringList& names)
    {
        OpenDialog::SetTestAnswers(
            [names](const OpenDialog&) -> std::optional<QStringList> { return names; });
        form_->Sb1Click();
    }

    // Opens the list by its key and runs act on it while it is open; act
    // ends it (accept or reject). True when the list opened.
    bool WithList(const std::function<void(GlossaryListDialog&)>& act)
    {
        bool opened = false;
        QTimer::singleShot(0, form_.get(), [&] {
            auto* dialog = qobject_cast<GlossaryListDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(form_->Edit1, TFZel::kGlossariesKey.key(),
                        TFZel::kGlossariesKey.keyboardModifiers());
        return opened;
    }

    static QStringList Column(const GlossaryListDialog& dialog, int column)
    {
        QStringList texts;
        for (int row = 0; row < dialog.Table()->rowCount(); ++row)
            texts << dialog.Table()->item(row, column)->text();
        return texts;
    }
    static QList<bool> Boxes(const GlossaryListDialog& dialog)
    {
        QList<bool> on;
        for (int row = 0; row < dialog.Table()->rowCount(); ++row)
            on << (dialog.Table()->item(row, 0)->checkState() == Qt::Checked);
        return on;
    }
    static void WaitForFacts(const GlossaryListDialog& dialog)
    {
        QTRY_COMPARE_WITH_TIMEOUT(dialog.FactsRead(), dialog.Table()->rowCount(), 20000);
    }
    static void Key(GlossaryListDialog& dialog, Qt::Key key,
                    Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(dialog.Table(), key, mods);
    }

    QStringList Targets() const
    {
        QStringList targets;
        for (int row = 0; row < unit_->HitCount; ++row)
            targets << form_->Sgrid->CellText(1, row);
        return targets;
    }

    QTemporaryDir other_;
};

TEST_F(GlossaryListTest, ListsEachGlossaryInSearchOrderWithWhatItIs)
{
    TFZel& form = Open();
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv"), other_.filePath("client.tbx"),
          other_.filePath("gone.csv")});
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        WaitForFacts(list);
        EXPECT_EQ(Column(list, GlossaryListDialog::kName),
                  (QStringList{work_.filePath("word.txt"), other_.filePath("team.tsv"),
                               other_.filePath("client.tbx"), other_.filePath("gone.csv")}));
        EXPECT_EQ(Column(list, GlossaryListDialog::kForm),
                  (QStringList{"用語ファイル", "タブ区切り", "TBX", "見つかりません"}));
        EXPECT_EQ(Column(list, GlossaryListDialog::kEncoding),
                  (QStringList{"Shift_JIS", "UTF-8", "UTF-8", ""}));
        EXPECT_EQ(Column(list, GlossaryListDialog::kEntries), (QStringList{"2", "3", "1", ""}));
        EXPECT_EQ(Column(list, GlossaryListDialog::kLanguages),
                  (QStringList{"", "", "en, ja", ""}));
        EXPECT_EQ(Boxes(list), (QList<bool>{true, true, true, true}));
        // The missing one is named whole below the list, with what is wrong.
        list.Table()->setCurrentCell(3, 0);
        EXPECT_EQ(list.Details()->toPlainText(),
                  other_.filePath("gone.csv") + QStringLiteral("\n見つかりません"));
        // Nothing changed: the window's glossaries stay as they were.
        list.accept();
    }));
    EXPECT_FALSE(unit_->GlossaryList.has_value());
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("word.txt"));
    EXPECT_EQ(unit_->MoreFiles.size(), 3);
    form.close();
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/LIST"));
}

TEST_F(GlossaryListTest, OrderOnOffAddAndRemoveAreKeptAcrossARestart)
{
    TFZel& form = Open();
    WriteFile(other_.filePath("own.csv"), "source,target\nfile,ファイル（自分）\n");
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv"), other_.filePath("client.tbx")});
    Search(QStringLiteral("file"));
    ASSERT_EQ(Targets(), (QStringList{"ファイル", "ファイル（チーム）", "書類"}));
    OpenDialog::SetTestAnswers([&](const OpenDialog&) -> std::optional<QStringList> {
        return QStringList{other_.filePath("own.csv")};
    });
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        // By keys alone: the client's TBX first, the team's off, word.txt
        // removed, a CSV added at the end.
        list.Table()->setCurrentCell(2, 0);
        Key(list, Qt::Key_Up, Qt::AltModifier);
        Key(list, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_FALSE(list.UpButton()->isEnabled());
        list.Table()->setCurrentCell(2, 0);
        Key(list, Qt::Key_Space);
        list.Table()->setCurrentCell(1, 0);
        Key(list, Qt::Key_Delete);
        Key(list, Qt::Key_Insert);
        EXPECT_EQ(Column(list, GlossaryListDialog::kName),
                  (QStringList{other_.filePath("client.tbx"), other_.filePath("team.tsv"),
                               other_.filePath("own.csv")}));
        EXPECT_EQ(Boxes(list), (QList<bool>{true, false, true}));
        list.accept();
    }));
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"書類", "ファイル（自分）"}));
    form.close();
    // What older windows read names the glossaries searched; LIST the rest.
    EXPECT_EQ(IniValue("FILE"), QStringLiteral("client.tbx"));
    EXPECT_EQ(IniValue("DIR"), other_.path());
    EXPECT_EQ(IniValue("MORE"), other_.filePath("own.csv"));
    EXPECT_EQ(IniValue("LIST"), QStringLiteral("1\tclient.tbx\n0\t%1\n1\t%2")
                                    .arg(other_.filePath("team.tsv"), other_.filePath("own.csv")));

    // The next day, from elsewhere: the same list, and the team's turned on.
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    Open();
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"書類", "ファイル（自分）"}));
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        WaitForFacts(list);
        EXPECT_EQ(Column(list, GlossaryListDialog::kName),
                  (QStringList{other_.filePath("client.tbx"), other_.filePath("team.tsv"),
                               other_.filePath("own.csv")}));
        EXPECT_EQ(Boxes(list), (QList<bool>{true, false, true}));
        list.Table()->setCurrentCell(1, 0);
        Key(list, Qt::Key_Space);
        list.accept();
    }));
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"書類", "ファイル（チーム）", "ファイル（自分）"}));
    form_->close();
    EXPECT_EQ(IniValue("MORE"), other_.filePath("team.tsv") + "\n" + other_.filePath("own.csv"));
    // Once written, LIST goes on saying the order, now all on.
    EXPECT_EQ(IniValue("LIST"), QStringLiteral("1\tclient.tbx\n1\t%1\n1\t%2")
                                    .arg(other_.filePath("team.tsv"), other_.filePath("own.csv")));
}

TEST_F(GlossaryListTest, TheFirstMovedDownIsNamedInFullAndAddsComeOnce)
{
    TFZel& form = Open();
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv")});
    const QString broken = other_.filePath("two\nlines.tsv");
    WriteFile(broken, "file\tx\n");
    OpenDialog::SetTestAnswers([&](const OpenDialog&) -> std::optional<QStringList> {
        return QStringList{other_.filePath("team.tsv"), broken};
    });
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        // By the buttons this time.
        list.DownButton()->click();
        // Listed already, and a name the settings could not hold: neither is added.
        list.AddButton()->click();
        EXPECT_EQ(list.Table()->rowCount(), 2);
        EXPECT_TRUE(list.Details()->toPlainText().endsWith(broken));
        list.accept();
    }));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("team.tsv"));
    EXPECT_EQ(unit_->TermFolder, other_.path());
    EXPECT_EQ(unit_->MoreFiles, QStringList{work_.filePath("word.txt")});
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル（チーム）", "ファイル"}));
    // Neither FILE nor MORE names one turned off: no LIST yet.
    form.close();
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/LIST"));
}

// What cannot be read is said in the list: a FIFO (never opened), a folder.
TEST_F(GlossaryListTest, WhatCannotBeReadIsSaidAndNothingWaits)
{
    const QString fifo = other_.filePath("pipe.tsv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Open();
    Pick({work_.filePath("word.txt"), fifo, other_.path()});
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        WaitForFacts(list);
        const QStringList forms = Column(list, GlossaryListDialog::kForm);
        EXPECT_TRUE(forms.at(1).startsWith(QStringLiteral("開けません（")))
            << forms.at(1).toStdString();
        EXPECT_TRUE(forms.at(2).startsWith(QStringLiteral("開けません（")))
            << forms.at(2).toStdString();
        list.reject();
    }));
}

TEST_F(GlossaryListTest, CancelChangesNothing)
{
    TFZel& form = Open();
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv")});
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        Key(list, Qt::Key_Space);
        list.RemoveButton()->click();
        EXPECT_EQ(list.Table()->rowCount(), 1);
        list.reject();
    }));
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル", "ファイル（チーム）"}));
    form.close();
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/LIST"));
}

struct OldFileCase {
    const char* name;
    const char* ini;     // after [SECTION1]; %W the work folder, %O the other
    QStringList targets; // of a search for "file"
    bool listWritten;    // a close without a change writes LIST
};

void PrintTo(const OldFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class OldSettingsTest : public GlossaryListTest,
                        public ::testing::WithParamInterface<OldFileCase> {};

// Settings files written before the list, or by an older window since:
// they search what they always did, and a close leaves no LIST in a file
// that had none.
TEST_P(OldSettingsTest, SearchAsTheyAlwaysDid)
{
    const OldFileCase& c = GetParam();
    WriteIni(QByteArray(c.ini)
                 .replace("%W", QFile::encodeName(work_.path()))
                 .replace("%O", QFile::encodeName(other_.path())));
    Open();
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), c.targets) << form_->Lb_ex->text().toStdString();
    form_->close();
    EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/LIST"), c.listWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OldSettingsTest,
    ::testing::Values(
        OldFileCase{"NoFileAtAll", "", {"ファイル"}, false},
        OldFileCase{"FileOnly", "FILE=word.txt\n", {"ファイル"}, false},
        OldFileCase{"FileDirAndMore",
                    "FILE=team.tsv\nDIR=%O\nMORE=%O/client.tbx\n",
                    {"ファイル（チーム）", "書類"},
                    false},
        // A list written by this window, then an older one picked other files:
        // those are searched; the one that was off stays listed, off.
        OldFileCase{"ListOutOfStepAfterAnOlderWindow",
                    "FILE=word.txt\nLIST=\"1\\tteam.tsv\\n0\\t%O/client.tbx\"\nDIR=%O\n",
                    {"ファイル"},
                    true},
        OldFileCase{"ListInStep",
                    "FILE=team.tsv\nDIR=%O\nLIST=\"0\\t%O/client.tbx\\n1\\tteam.tsv\"\n",
                    {"ファイル（チーム）"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlossaryListTest, AllTurnedOffSaysSoAndOlderWindowsSearchNone)
{
    TFZel& form = Open();
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv")});
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        Key(list, Qt::Key_Space);
        Key(list, Qt::Key_Down);
        Key(list, Qt::Key_Space);
        list.accept();
    }));
    Search(QStringLiteral("file"));
    EXPECT_EQ(form.Lb_ex->text(), kNoGlossaryOn);
    EXPECT_EQ(form.height(), TFZel::kCompactHeight);
    form.close();
    EXPECT_EQ(IniValue("FILE"), QString());
    EXPECT_EQ(IniValue("MORE"), QString());
    Open();
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        EXPECT_EQ(Boxes(list), (QList<bool>{false, false}));
        list.reject();
    }));
}

// My glossary is searched last once it holds a term; it can be turned off,
// not removed, and stays off across a restart.
TEST_F(GlossaryListTest, MyGlossaryIsListedAndCanBeTurnedOff)
{
    QDir().mkpath(QFileInfo(MyGlossaryFile()).path());
    WriteFile(MyGlossaryFile(), "file\tファイル（私）\n");
    TFZel& form = Open();
    Search(QStringLiteral("file"));
    ASSERT_EQ(Targets(), (QStringList{"ファイル", "ファイル（私）"}));
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        ASSERT_EQ(list.Table()->rowCount(), 2);
        list.Table()->setCurrentCell(1, 0);
        EXPECT_FALSE(list.RemoveButton()->isEnabled());
        Key(list, Qt::Key_Delete);
        EXPECT_EQ(list.Table()->rowCount(), 2);
        Key(list, Qt::Key_Space);
        list.accept();
    }));
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル"}));
    form.close();
    Open();
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル"}));
}

// A source of facts that waits, for one glossary, until the test lets it go:
// a glossary on a hung mount.
class Gate {
public:
    void Open()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        wake_.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool open_ = false;
};

// The facts' thread may outlive the test's body: it holds the gate too.
GlossaryFactsWorker::Source HungAt(std::shared_ptr<Gate> gate, const QString& hung)
{
    return
        [gate, hung](const QString& name, const QString& folder, const std::atomic<bool>* cancel) {
            if (name == hung)
                gate->Wait();
            return formats::FactsOf(name, folder, cancel);
        };
}

TEST_F(GlossaryListTest, AThousandGlossariesOneHungOpenAtOnceAndStayUsable)
{
    QStringList names{work_.filePath("word.txt")};
    for (int i = 1; i < 1000; ++i) {
        const QString name = other_.filePath(QStringLiteral("g%1.tsv").arg(i));
        WriteFile(name, QStringLiteral("file\tg%1\n").arg(i).toUtf8());
        names << name;
    }
    auto gate = std::make_shared<Gate>();
    // The second glossary hangs: every one after it waits too, since the
    // facts are read in order.
    GlossaryFactsWorker::SetTestSource(HungAt(gate, names.at(1)));
    Open();
    Pick(names);
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        // Every row is there at once, the hung one and those after it
        // still without facts, and the list answers keys meanwhile.
        ASSERT_EQ(list.Table()->rowCount(), 1000);
        QTRY_COMPARE(list.FactsRead(), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.FactsRead(), 1);
        EXPECT_EQ(list.Table()->item(999, GlossaryListDialog::kForm)->text(), QStringLiteral("…"));
        list.Table()->setCurrentCell(999, 0);
        for (int i = 0; i < 999; ++i)
            Key(list, Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(list.Table()->item(0, 0)->text(), names.at(999));
        Key(list, Qt::Key_Delete);
        EXPECT_EQ(list.Table()->rowCount(), 999);
        list.Table()->setCurrentCell(1, 0); // g1.tsv, the hung one
        Key(list, Qt::Key_Space);
        // Let it go: the rest come, the removed one's too, to no row.
        gate->Open();
        QTRY_COMPARE_WITH_TIMEOUT(list.FactsRead(), 1000, 60000);
        EXPECT_EQ(list.Table()->item(998, GlossaryListDialog::kEntries)->text(),
                  QStringLiteral("1"));
        list.accept();
    }));
    EXPECT_EQ(unit_->TermFileName, QStringLiteral("word.txt"));
    EXPECT_EQ(unit_->MoreFiles.size(), 997);
    Search(QStringLiteral("file"));
    EXPECT_EQ(unit_->HitCount, 998);
    EXPECT_EQ(form_->Sgrid->CellText(1, 1), QStringLiteral("g2"));
}

// Closing the list while a glossary's facts hang does not wait for them.
TEST_F(GlossaryListTest, ClosingWhileAGlossaryHangsDoesNotWait)
{
    auto gate = std::make_shared<Gate>();
    GlossaryFactsWorker::SetTestSource(HungAt(gate, other_.filePath("team.tsv")));
    Open();
    Pick({work_.filePath("word.txt"), other_.filePath("team.tsv")});
    EXPECT_TRUE(WithList([&](GlossaryListDialog& list) {
        QTRY_COMPARE(list.FactsRead(), 1);
        list.reject();
    }));
    // The window answers: a search runs and ends.
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル", "ファイル（チーム）"}));
    gate->Open();
}

TEST_F(GlossaryListTest, AlwaysOnTopIsKeptAndTheWindowStaysWhereItStood)
{
    TFZel& form = Open();
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form.move(321, 234);
    form.OnTop1->setChecked(true);
    form.OnTop1Click();
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), QPoint(321, 234));
    // Still frameless, and still the window its keys go to.
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    Search(QStringLiteral("file"));
    EXPECT_EQ(Targets(), (QStringList{"ファイル"}));
    form.close();
    EXPECT_EQ(IniValue("ONTOP"), QStringLiteral("1"));
    TFZel& again = Open();
    EXPECT_TRUE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(again.OnTop1->isChecked());
    again.OnTop1->setChecked(false);
    again.OnTop1Click();
    EXPECT_FALSE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    again.close();
    EXPECT_EQ(IniValue("ONTOP"), QStringLiteral("0"));
}

TEST_F(GlossaryListTest, AFileWithoutOnTopNeverGainsIt)
{
    WriteIni("FILE=word.txt\n");
    TFZel& form = Open();
    EXPECT_FALSE(form.OnTop1->isChecked());
    form.close();
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/ONTOP"));
}

} // namespace
} // namespace glossik::ui::test
