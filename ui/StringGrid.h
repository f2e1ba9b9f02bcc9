#pragma once
// The result grid: cells of term file text (code page 932 or UTF-8, as the
// file is) by column and row, a row
// count that can be set at any time, whole-row selection. Cells are kept as
// bytes in one arena and turned into Unicode only when a row is drawn, so a
// search with a hundred thousand hits costs no more than copying their bytes.

#include <QAbstractTableModel>
#include <QTableView>

class QPainter;

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace glossik::ui {

class GridCells : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridCells(QObject* parent);

    // Cells keep their text whether or not their row lies within RowCount.
    // Inline: a search with many hits writes two cells per hit.
    void SetCell(int column, int row, std::string_view bytes)
    {
        if (row < 0 || column < 0 || column > 1)
            return;
        const std::size_t slot =
            static_cast<std::size_t>(row) * 2 + static_cast<std::size_t>(column);
        if (slot >= cells_.size())
            GrowCells(slot);
        if (arenaSize_ + bytes.size() > arena_.size())
            GrowArena(bytes.size());
        Span& span = cells_[slot];
        liveBytes_ -= span.length;
        span.offset = arenaSize_;
        span.length = static_cast<std::uint32_t>(bytes.size());
        if (!bytes.empty())
            std::memcpy(arena_.data() + arenaSize_, bytes.data(), bytes.size());
        arenaSize_ += bytes.size();
        liveBytes_ += bytes.size();
    }
    std::string_view Cell(int column, int row) const;
    // Whether cell bytes are UTF-8 rather than code page 932; set with each
    // load, before its cells.
    void SetUtf8(bool utf8) { utf8_ = utf8; }
    QString Shown(std::string_view bytes) const;
    void SetRowCount(int rows);
    int RowCount() const { return rowCount_; }
    // Tells the view that rows [first, last] have new texts, and drops the
    // space of texts that have been overwritten once it outweighs the rest.
    void CellsChanged(int first, int last);
    // Bytes held for cell texts and their places, spare room included.
    std::size_t ReservedBytes() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Span {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    void Compact();
    void DropUnshownTexts();
    void GrowCells(std::size_t slot);
    void GrowArena(std::size_t more);

    std::vector<char> arena_; // its size is the capacity; arenaSize_ is in use
    std::size_t arenaSize_ = 0;
    std::vector<char> spare_;
    std::vector<Span> cells_; // two a row
    std::size_t liveBytes_ = 0;
    int rowCount_ = 0;
    bool utf8_ = false;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    StringGrid(const QString& name, QWidget* parent);

    // Setting a count below 1 keeps one row, as the grid always shows one.
    void SetRowCount(int rows);
    int RowCount() const { return cells_->RowCount(); }
    void SetCell(int column, int row, std::string_view bytes)
    {
        cells_->SetCell(column, row, bytes);
    }
    std::string_view Cell(int column, int row) const { return cells_->Cell(column, row); }
    void SetUtf8(bool utf8) { cells_->SetUtf8(utf8); }
    QString CellText(int column, int row) const;
    void CellsChanged(int first, int last) { cells_->CellsChanged(first, last); }
    std::size_t ReservedBytes() const { return cells_->ReservedBytes(); }
    // A row as "FIRST<TAB>SECOND", as Ctrl+C copies the selected one; empty
    // when both cells are.
    QString RowText(int row) const;
    // Where a row's tooltip comes from when its cell is not cut (and what is
    // added under the whole entry when it is): empty for no tooltip.
    void SetRowTip(std::function<QString(int row)> tip) { rowTip_ = std::move(tip); }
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

    GridCells* cells_;
    std::function<QString(int)> rowTip_;
};

} // namespace glossik::ui
