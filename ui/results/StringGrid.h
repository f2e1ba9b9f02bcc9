#pragma once
// The result grid: a view over the search's hits (glossary text, code page
// 932 or UTF-8, as each glossary is), a row count that can be set at any
// time, whole-row selection. Hits are kept as their places in a file, read
// back on the grid's reader thread a page at a time around the rows drawn
// (blank until they come: the GUI thread never reads a file), or as bytes
// in the blocks the search thread filled; either is turned into Unicode
// only when drawn, with the matched text marked by the rule of the
// glossary the row came from.

#include "results/HitBatch.h"
#include "results/RowReader.h"

#include <QAbstractTableModel>
#include <QTableView>

class QPainter;

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::ui {

class GridCells : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridCells(QObject* parent);

    // The hits shown, as the search hands them over: each batch's block is
    // kept as it is, and a hit costs its row's 16 bytes besides its text.
    void AddHits(HitBatch&& batch);
    // Blank cells everywhere, the memory of the texts given back; the row
    // count stays.
    void ClearHits();
    // Forgets the hits from `first` on.
    void KeepRows(std::size_t first);
    int HitRows() const { return static_cast<int>(rowCountHeld_); }
    std::string_view Cell(int column, int row) const;
    // A cell's text, from its row's encoding.
    QString Text(int column, int row) const;
    // A hit's comment, empty for none.
    QString Comment(int row) const;
    // How a row's hit was matched, and the encoding of its bytes.
    const MatchRule& RuleOf(int row) const;
    // A field's bytes as the grid shows them: blanks for underscores are
    // the search's business, this only turns them into Unicode.
    static QString Shown(std::string_view bytes, TextEncoding encoding);
    // The marked parts of a cell's text as (start, length) in its characters.
    QList<QPoint> Marks(int column, int row) const;
    void SetRowCount(int rows);
    int RowCount() const { return rowCount_; }
    // Tells the view that rows [first, last] have new texts.
    void CellsChanged(int first, int last);
    // Bytes held for cell texts and their places, spare room included.
    std::size_t ReservedBytes() const;
    // Whether a row's texts are at hand: a placed row's once its page has
    // been read (then asked for, when it is not).
    bool RowReady(int row) const;
    // Each look at a row not yet read waits for its page: for tests that
    // look at rows right after a search, never for the window.
    void SetReadsWait(bool waits) { readsWait_ = waits; }
    // How placed rows are read, for tests that hold a read.
    void SetRowRead(RowReader::Read read) { reader_.SetRead(std::move(read)); }

    // Rows a page of the reader's holds.
    static constexpr int kPageRows = 32;

    static constexpr int kMarkRole = Qt::UserRole + 1;
    // The target cell's status mark (StatusMark.h), as an int TermStatus.
    static constexpr int kStatusRole = Qt::UserRole + 2;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The columns' names, which the grid never shows: for screen readers.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void SetColumnNames(const QStringList& names) { columnNames_ = names; }

Q_SIGNALS:
    // Rows [first, last] have been read from their file.
    void RowsRead(int first, int last);

protected:
    void customEvent(QEvent* event) override;

private:
    struct Block {
        std::uint64_t base;    // the offset of its first byte among all blocks
        std::int64_t firstRow; // of the hits whose text it holds
        std::vector<char> bytes;
    };
    // The rows from firstRow on, to the next run, share a rule and a file:
    // a run for each glossary (and each fallback text) that found something.
    struct Run {
        std::int64_t firstRow;
        MatchRule rule;
        std::shared_ptr<const EntryFile> file;
    };
    // A page of placed rows as read back from their file, some of them
    // while the rest are being read; the pages around the rows drawn are
    // kept, the least lately used let go beyond a bound.
    struct Page {
        std::int64_t page;
        std::vector<RowRead> rows; // all of the page's, read or not
        std::size_t readRows;
        std::size_t bytes;
        mutable std::uint64_t used;
    };
    struct CommentAt {
        std::int64_t row;
        std::uint64_t at;
        std::uint32_t length;
    };
    const char* BytesAt(std::uint64_t at) const;
    const Run* RunOf(int row) const;
    // A placed hit as read back (empty fields when its place no longer
    // holds the entry found there), or null while its page is being read.
    const RowRead* ReadPlaced(int row) const;
    // Asks the reader for a page, its row `from` first, unless it is at
    // hand or asked for.
    void AskFor(std::int64_t page, std::size_t from) const;
    void TakePages();
    void Keep(PageRead&& read) const;
    template <class Which> void DropPages(Which which) const;
    // Pages asked for before this are no answer to what the grid holds now.
    void ForgetReads();

    std::vector<Block> blocks_;
    std::uint64_t end_ = 0; // where the next block starts
    // The rows, a run for each batch: a million rows grow without being
    // copied all over again while the window waits.
    struct RowRun {
        std::int64_t firstRow;
        std::vector<HitRow> rows;
    };
    const HitRow* RowAt(std::size_t row) const;
    std::vector<RowRun> rowRuns_;
    std::size_t rowCountHeld_ = 0;
    std::vector<Run> runs_;
    std::deque<CommentAt> comments_; // by row, only the hits that have one
    int rowCount_ = 0;
    mutable std::vector<Page> pages_;
    mutable std::size_t pageBytes_ = 0;
    mutable std::uint64_t uses_ = 0;
    std::uint64_t generation_ = 0;
    bool readsWait_ = false;
    mutable RowReader reader_;
    QStringList columnNames_;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    StringGrid(const QString& name, QWidget* parent);

    // Setting a count below 1 keeps one row, as the grid always shows one.
    void SetRowCount(int rows);
    int RowCount() const { return cells_->RowCount(); }
    void AddHits(HitBatch&& batch) { cells_->AddHits(std::move(batch)); }
    void ClearHits();
    int HitRows() const { return cells_->HitRows(); }
    std::string_view Cell(int column, int row) const { return cells_->Cell(column, row); }
    QString CellText(int column, int row) const { return cells_->Text(column, row); }
    QString RowComment(int row) const { return cells_->Comment(row); }
    // Forgets the hits from `rows` on, and shows that many rows.
    void KeepHits(int rows);
    void CellsChanged(int first, int last) { cells_->CellsChanged(first, last); }
    std::size_t ReservedBytes() const { return cells_->ReservedBytes(); }
    // A row as "FIRST<TAB>SECOND", as Ctrl+C copies the selected one; empty
    // when both cells are. Ctrl+C on a row whose page is still being read
    // copies it once it has come (a newer Ctrl+C or search drops that).
    QString RowText(int row) const;
    bool RowReady(int row) const { return cells_->RowReady(row); }
    void SetReadsWait(bool waits) { cells_->SetReadsWait(waits); }
    void SetRowRead(RowReader::Read read) { cells_->SetRowRead(std::move(read)); }
    // Where a row's tooltip comes from when its cell is not cut (and what is
    // added under the whole entry when it is): empty for no tooltip.
    void SetRowTip(std::function<QString(int row)> tip) { rowTip_ = std::move(tip); }
    // What a screen reader calls the columns.
    void SetColumnNames(const QStringList& names) { cells_->SetColumnNames(names); }
    // Whether a cell's text runs past what the grid shows of the cell.
    bool CellIsCut(const QModelIndex& index) const;

    static constexpr int kColumnWidth = 218;
    static constexpr int kRowHeight = 24;
    static constexpr int kTextIndent = 2;
    // What a tooltip's frame and margins take of the screen, with room to spare.
    static constexpr int kTipFrame = 32;

protected:
    // The grid never scrolls sideways: whatever moves the selection or the
    // view, the horizontal range stays empty.
    void updateGeometries() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Each line on whole device pixels, all of one width, at any scale.
    void DrawGridLines(QPainter& painter);
    void DrawFocusMark(QPainter& painter);

    void CopyRow(int row);

    GridCells* cells_;
    std::function<QString(int)> rowTip_;
    int copyRow_ = -1; // a row Ctrl+C copies once it has been read
};

} // namespace glossik::ui
