// Placed rows are read from their file off the GUI thread: a read that
// does not come back (a glossary on a hung mount, here a read held by the
// test) leaves the window answering with the row blank, and the row, and a
// copy asked for meanwhile, come once the read is let go. A row whose
// entry was changed in place after the search is drawn blank.

#include "WindowFixture.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace glossik::ui::test {
namespace {

// Holds every read of the grid's until let go, and notes where reads ran.
struct HeldReads {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    int ended = 0;
    int holdOnly = 0; // the number of the one read held, 0 for all
    std::set<std::thread::id> threads;

    // Waits for a read to have begun: no time limit that a slow machine
    // could miss, only a guard against a hang.
    bool WaitEntered(int reads = 1)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return entered >= reads; });
    }
    // Waits for every read begun to have ended.
    bool WaitEnded()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60),
                                [&] { return ended > 0 && ended == entered; });
    }
    void Close()
    {
        const std::lock_guard lock(mutex);
        open = false;
    }
    void Open()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

RowReader::Read HoldingRead(const std::shared_ptr<HeldReads>& held)
{
    return [held](const RowWanted& row, std::string& buffer, std::string_view& left,
                  std::string_view& right, std::string_view& comment) {
        {
            std::unique_lock lock(held->mutex);
            held->threads.insert(std::this_thread::get_id());
            const int number = ++held->entered;
            held->changed.notify_all();
            if (held->holdOnly == 0 || number == held->holdOnly)
                held->changed.wait(lock, [&] { return held->open; });
        }
        const bool got = RowReader::ReadFromFile(row, buffer, left, right, comment);
        const std::lock_guard lock(held->mutex);
        ++held->ended;
        held->changed.notify_all();
        return got;
    };
}

// Until the grid has told of a row read from its file.
bool WaitForRow(QSignalSpy& spy, int row)
{
    for (;;) {
        for (const QList<QVariant>& read : spy)
            if (read.at(0).toInt() <= row && read.at(1).toInt() >= row)
                return true;
        if (!spy.wait(60000))
            return false;
    }
}

// Until a row's text is at hand.
bool WaitReady(StringGrid* grid, QSignalSpy& spy, int row)
{
    while (!grid->RowReady(row))
        if (!spy.wait(60000))
            return false;
    return true;
}

class RowReadTest : public WindowFixture {
protected:
    TFZel& OpenHeld(int entries)
    {
        QByteArray terms;
        for (int i = 0; i < entries; ++i)
            terms += "needle" + QByteArray::number(i) + " one" + QByteArray::number(i) + "\n";
        WriteTerms(terms);
        TFZel& form = Open();
        form.Sgrid->SetReadsWait(false);
        form.Sgrid->SetRowRead(HoldingRead(held_));
        return form;
    }

    std::shared_ptr<HeldReads> held_ = std::make_shared<HeldReads>();
};

TEST_F(RowReadTest, AHeldReadLeavesTheWindowAnsweringAndTheRowComesWhenLetGo)
{
    TFZel& form = OpenHeld(100);
    StringGrid* grid = form.Sgrid;
    QSignalSpy read(grid->model(), SIGNAL(RowsRead(int, int)));
    Search(QStringLiteral("needle"));
    ASSERT_EQ(unit_->HitCount, 100);
    grid->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Drawing the grid asks for its rows; the read begins and is held.
    grid->grab();
    ASSERT_TRUE(held_->WaitEntered());

    // The window goes on: it draws, takes keys and events, and copies
    // nothing yet for the row not read.
    EXPECT_FALSE(grid->grab().isNull());
    EXPECT_FALSE(grid->RowReady(0));
    EXPECT_EQ(grid->CellText(0, 0), QString());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    form.Edit1->setText(QStringLiteral("typed while a read is held"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("typed while a read is held"));
    EXPECT_EQ(read.count(), 0);

    held_->Open();
    ASSERT_TRUE(WaitForRow(read, 0));
    EXPECT_TRUE(grid->RowReady(0));
    EXPECT_EQ(grid->CellText(0, 0), QStringLiteral("needle0"));
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("one0"));
    // The copy asked for while the row was being read.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("needle0\tone0"));
    // Not one read on the GUI thread.
    const std::lock_guard lock(held_->mutex);
    EXPECT_EQ(held_->threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(RowReadTest, TheLastRowsComeAfterCtrlEndAndANewSearchDropsAHeldCopy)
{
    TFZel& form = OpenHeld(5000);
    StringGrid* grid = form.Sgrid;
    QSignalSpy read(grid->model(), SIGNAL(RowsRead(int, int)));
    Search(QStringLiteral("needle"));
    ASSERT_EQ(unit_->HitCount, 5000);
    held_->Open();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid->currentIndex().row(), 4999);
    grid->grab();
    ASSERT_TRUE(WaitForRow(read, 4999));
    EXPECT_EQ(grid->CellText(0, 4999), QStringLiteral("needle4999"));
    EXPECT_EQ(grid->CellText(1, 4998), QStringLiteral("one4998"));
    {
        const std::lock_guard lock(held_->mutex);
        EXPECT_EQ(held_->threads.count(std::this_thread::get_id()), 0u);
    }

    // Ctrl+C on a row not yet read, then a new search before it comes:
    // nothing of the old search reaches the clipboard.
    held_->Close();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(grid, Qt::Key_PageDown);
    const int row = grid->currentIndex().row();
    ASSERT_GT(row, GridCells::kPageRows);
    ASSERT_FALSE(grid->RowReady(row));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    Search(QStringLiteral("needle1"));
    read.clear();
    held_->Open();
    // The read held for the old search ends unseen; the new search's rows
    // come from a reader of their own.
    grid->scrollToTop();
    grid->grab();
    ASSERT_TRUE(WaitForRow(read, 0));
    EXPECT_EQ(grid->CellText(0, 0), QStringLiteral("needle1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

// A window closed while a read is held closes at once; the held read ends
// on its own once let go.
TEST_F(RowReadTest, ClosingWhileAReadIsHeldDoesNotWaitForIt)
{
    TFZel& form = OpenHeld(10);
    Search(QStringLiteral("needle"));
    form.Sgrid->grab();
    ASSERT_TRUE(held_->WaitEntered());
    form_.reset();
    {
        const std::lock_guard lock(held_->mutex);
        EXPECT_EQ(held_->ended, 0);
    }
    held_->Open();
    EXPECT_TRUE(held_->WaitEnded());
}

// The rows of a page come one by one as they are read, from the first row
// drawn in it: on a slow mount the rows on screen come first, and those
// read before a held read are drawn while it is held.
TEST_F(RowReadTest, RowsComeAsTheyAreReadTheFirstDrawnFirst)
{
    const struct {
        const char* name;
        int holdOnly; // the read held
        int top;      // the first row on screen
        int comes;    // read before the held one
        std::vector<int> notYet;
        int last; // read after it
    } cases[] = {
        {"from the top", 4, 0, 2, {3}, 31},
        {"from the middle of a page", 2, 20, 20, {21, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held_ = std::make_shared<HeldReads>();
        held_->holdOnly = c.holdOnly;
        TFZel& form = OpenHeld(100);
        StringGrid* grid = form.Sgrid;
        QSignalSpy read(grid->model(), SIGNAL(RowsRead(int, int)));
        Search(QStringLiteral("needle"));
        static_cast<QTableView*>(grid)->scrollTo(grid->model()->index(c.top, 0),
                                                 QAbstractItemView::PositionAtTop);
        ASSERT_EQ(grid->rowAt(0), c.top);
        grid->grab();
        ASSERT_TRUE(held_->WaitEntered(c.holdOnly));
        // Read before the held read began, so handed on by now.
        ASSERT_TRUE(WaitReady(grid, read, c.comes));
        EXPECT_EQ(grid->CellText(0, c.comes), QStringLiteral("needle%1").arg(c.comes));
        for (const int row : c.notYet) {
            EXPECT_FALSE(grid->RowReady(row)) << row;
            EXPECT_EQ(grid->CellText(0, row), QString()) << row;
        }
        EXPECT_FALSE(grid->grab().isNull());
        held_->Open();
        ASSERT_TRUE(WaitReady(grid, read, c.last));
        EXPECT_EQ(grid->CellText(1, c.last), QStringLiteral("one%1").arg(c.last));
    }
}

// A read that never comes back holds up no later search's rows.
TEST_F(RowReadTest, AHeldReadHoldsUpNoLaterSearch)
{
    held_->holdOnly = 1;
    TFZel& form = OpenHeld(100);
    StringGrid* grid = form.Sgrid;
    QSignalSpy read(grid->model(), SIGNAL(RowsRead(int, int)));
    Search(QStringLiteral("needle"));
    grid->grab();
    ASSERT_TRUE(held_->WaitEntered());
    Search(QStringLiteral("needle5"));
    ASSERT_EQ(unit_->HitCount, 11);
    grid->scrollToTop();
    grid->grab();
    for (int row = 0; row <= 10; ++row)
        ASSERT_TRUE(WaitReady(grid, read, row)) << row;
    EXPECT_EQ(grid->CellText(0, 10), QStringLiteral("needle59"));
    {
        const std::lock_guard lock(held_->mutex);
        EXPECT_EQ(held_->ended, static_cast<int>(held_->entered) - 1);
    }
    held_->Open();
    EXPECT_TRUE(held_->WaitEnded());
}

// After a search, an entry changed in place: its search text turned into
// another of the same length in the middle of a long field. A row of that
// entry not read before is drawn blank; the others still show.
TEST_F(RowReadTest, ARowEditedInPlaceInsideALongFieldIsDrawnBlank)
{
    const QByteArray pad(40, 'p');
    QByteArray terms;
    for (int i = 0; i < 200; ++i)
        terms += "key" + QByteArray::number(1000 + i) + " " + pad + "needle" + pad + "\n";
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("needle"));
    ASSERT_EQ(unit_->HitCount, 200);
    EXPECT_EQ(form.Sgrid->CellText(0, 0), QStringLiteral("key1000"));
    const QByteArray entry = "key1150 " + pad;
    QFile file(work_.filePath("word.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(terms.indexOf(entry) + entry.size()));
    ASSERT_EQ(file.write("XXXXXX"), 6);
    file.close();
    EXPECT_EQ(form.Sgrid->RowText(150), QString());
    EXPECT_EQ(form.Sgrid->CellText(1, 150), QString());
    EXPECT_EQ(form.Sgrid->CellText(0, 149), QStringLiteral("key1149"));
    EXPECT_EQ(form.Sgrid->CellText(1, 151), QString(pad + "needle" + pad));
}

} // namespace
} // namespace glossik::ui::test
