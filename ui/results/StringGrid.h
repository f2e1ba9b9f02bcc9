#pragma once
// The result grid: a view over the search's hits (glossary text, code page
// 932 or UTF-8, as each glossary is), a row count that can be set at any
// time, whole-row selection. Hits are kept as their places in a term file,
// read back when a row is drawn, or as bytes in the blocks the search
// thread filled; either is turned into Unicode only when drawn, with the
// matched text marked by the rule of the glossary the row came from.

#include "results/HitBatch.h"

#include <QAbstractTableModel>
#include <QTableView>

class QPainter;

#include <array>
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

    static constexpr int kMarkRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The columns' names, which the grid never shows: for screen readers.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void SetColumnNames(const QStringList& names) { columnNames_ = names; }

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
    // A placed hit's fields as last read back from its file; a few rows are
    // kept, so that both cells of a row, and the rows on screen, are read
    // once a paint.
    struct ReadBack {
        std::int64_t row = -1;
        std::string bytes;
        std::string_view left, right, comment;
    };
    struct CommentAt {
        std::int64_t row;
        std::uint64_t at;
        std::uint32_t length;
    };
    const char* BytesAt(std::uint64_t at) const;
    const Run* RunOf(int row) const;
    // Reads a placed hit back; empty fields when its place no longer holds
    // the entry that was found there.
    const ReadBack& ReadPlaced(int row, const HitRow& hit) const;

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
    QStringList columnNames_;
    static constexpr std::size_t kReadBacks = 64;
    mutable std::array<ReadBack, kReadBacks> readBacks_; // by row modulo their count
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    StringGrid(const QString& name, QWidget* parent);

    // Setting a count below 1 keeps one row, as the grid always shows one.
    void SetRowCount(int rows);
    int RowCount() const { return cells_->RowCount(); }
    void AddHits(HitBatch&& batch) { cells_->AddHits(std::move(batch)); }
    void ClearHits() { cells_->ClearHits(); }
    int HitRows() const { return cells_->HitRows(); }
    std::string_view Cell(int column, int row) const { return cells_->Cell(column, row); }
    QString CellText(int column, int row) const { return cells_->Text(column, row); }
    QString RowComment(int row) const { return cells_->Comment(row); }
    // Forgets the hits from `rows` on, and shows that many rows.
    void KeepHits(int rows);
    void CellsChanged(int first, int last) { cells_->CellsChanged(first, last); }
    std::size_t ReservedBytes() const { return cells_->ReservedBytes(); }
    // A row as "FIRST<TAB>SECOND", as Ctrl+C copies the selected one; empty
    // when both cells are.
    QString RowText(int row) const;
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

    GridCells* cells_;
    std::function<QString(int)> rowTip_;
};

} // namespace glossik::ui
