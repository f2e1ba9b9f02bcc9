#include "StringGrid.h"

#include "Colours.h"
#include "Cp932Text.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace glossik::ui {
namespace {

// Draws a cell's text from 2 pixels right of and below its corner, clipped
// to the cell, with the selected row in the highlight colours.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setClipRect(option.rect);
        if (selected)
            painter->fillRect(option.rect,
                              option.palette.color(QPalette::Active, QPalette::Highlight));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
        const QRect text = option.rect.adjusted(2, 2, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

GridCells::GridCells(QObject* parent) : QAbstractTableModel(parent) {}

void GridCells::GrowCells(std::size_t slot)
{
    cells_.resize(std::max(slot + 1, cells_.size() * 2));
}

void GridCells::GrowArena(std::size_t more)
{
    arena_.resize(std::max(arenaSize_ + more, arena_.size() * 2 + 4096));
}

void GridCells::Compact()
{
    // Into the spare arena, which is kept: fresh memory costs far more to
    // touch than these bytes cost to copy.
    spare_.resize(std::max(spare_.size(), arena_.size()));
    std::size_t used = 0;
    for (Span& span : cells_) {
        if (span.length)
            std::memcpy(spare_.data() + used, arena_.data() + span.offset, span.length);
        span.offset = used;
        used += span.length;
    }
    arena_.swap(spare_);
    arenaSize_ = used;
}

std::string_view GridCells::Cell(int column, int row) const
{
    const std::size_t slot = static_cast<std::size_t>(row) * 2 + static_cast<std::size_t>(column);
    if (row < 0 || column < 0 || column > 1 || slot >= cells_.size())
        return {};
    return {arena_.data() + cells_[slot].offset, cells_[slot].length};
}

void GridCells::SetRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (rows > rowCount_) {
        beginInsertRows({}, rowCount_, rows - 1);
        rowCount_ = rows;
        endInsertRows();
    } else if (rows < rowCount_) {
        beginRemoveRows({}, rows, rowCount_ - 1);
        rowCount_ = rows;
        endRemoveRows();
    }
}

void GridCells::CellsChanged(int first, int last)
{
    if (arenaSize_ > (1u << 20) && arenaSize_ > 2 * liveBytes_)
        Compact();
    first = std::max(first, 0);
    last = std::min(last, rowCount_ - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, 1), {Qt::DisplayRole});
}

int GridCells::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowCount_;
}

int GridCells::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant GridCells::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return FromCp932(Cell(index.column(), index.row()));
}

Qt::ItemFlags GridCells::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

StringGrid::StringGrid(const QString& name, QWidget* parent)
    : QTableView(parent), cells_(new GridCells(this))
{
    setObjectName(name);
    setAccessibleName(name);
    setModel(cells_);
    setItemDelegate(new CellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Each section holds its cell and the 1-pixel line after it.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(kColumnWidth + 1);
    verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setCursor(Qt::ArrowCursor);
    viewport()->setCursor(Qt::ArrowCursor);
    // Black on white under any theme; the selected row stays highlighted
    // when the focus is elsewhere.
    QPalette pal = palette();
    UseWindowColours(pal);
    setPalette(pal);
    SetRowCount(1000);
    setCurrentIndex(cells_->index(0, 0));
}

void StringGrid::SetRowCount(int rows)
{
    cells_->SetRowCount(rows);
}

QString StringGrid::CellText(int column, int row) const
{
    return FromCp932(Cell(column, row));
}

} // namespace glossik::ui
