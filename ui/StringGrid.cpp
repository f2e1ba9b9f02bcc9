#include "StringGrid.h"

#include "CellTip.h"
#include "Colours.h"
#include "Cp932Text.h"
#include "GridLines.h"
#include "StyleSheetColours.h"

#include "glossik/TermSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace glossik::ui {
namespace {

// The painter's axes in device pixels of the surface it draws on.
DeviceAxis HorizontalAxis(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    return {t.dx(), t.m11()};
}

DeviceAxis VerticalAxis(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    return {t.dy(), t.m22()};
}

// A logical rectangle of whole device pixels, from span to span.
QRectF DeviceRect(const DeviceAxis& across, DeviceSpan columns, const DeviceAxis& down,
                  DeviceSpan rows)
{
    const QPointF topLeft(across.Logical(columns.start), down.Logical(rows.start));
    const QPointF bottomRight(across.Logical(columns.end), down.Logical(rows.end));
    return QRectF(topLeft, bottomRight);
}

// A cell's rectangle (without its line) as the grid fills it.
QRectF DeviceCell(const QPainter& painter, const QRect& cell)
{
    const DeviceAxis across = HorizontalAxis(painter);
    const DeviceAxis down = VerticalAxis(painter);
    return DeviceRect(across, across.Cell(cell.left(), cell.right() + 1), down,
                      down.Cell(cell.top(), cell.bottom() + 1));
}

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
        // The cell runs from the line before it to its own, as the lines
        // fall on device pixels: at a fractional scale the cell's logical
        // rectangle would leave a pixel unpainted beside a line.
        const QRectF cell = DeviceCell(*painter, option.rect);
        painter->setClipRect(cell);
        if (selected)
            painter->fillRect(cell, option.palette.color(QPalette::Active, QPalette::Highlight));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
        const QRect text = option.rect.adjusted(StringGrid::kTextIndent, 2, 0, 0);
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
    // touch than these bytes cost to copy. Unless both are far larger than
    // the texts need: then into a fitting one, and the large ones go.
    const bool shrink = Oversized(arena_.capacity() + spare_.capacity(), liveBytes_);
    std::vector<char> into;
    if (shrink) {
        spare_ = std::vector<char>();
        into.resize(liveBytes_ + 4096);
    } else {
        into.swap(spare_);
        into.resize(std::max(into.size(), arena_.size()));
    }
    std::size_t used = 0;
    for (Span& span : cells_) {
        if (span.length)
            std::memcpy(into.data() + used, arena_.data() + span.offset, span.length);
        span.offset = used;
        used += span.length;
    }
    arena_.swap(into);
    arenaSize_ = used;
    if (!shrink)
        spare_.swap(into); // the old arena is the next spare
}

void GridCells::DropUnshownTexts()
{
    // Rows past the row count are written again before any of them shows,
    // so their texts may go when they are what holds a large arena. Blank
    // cells at the end need no place of their own either: a cell without
    // one reads as blank.
    if (!Oversized(ReservedBytes(), 0))
        return;
    const std::size_t shownSlots = std::min(cells_.size(), static_cast<std::size_t>(rowCount_) * 2);
    std::size_t kept = 0;
    std::size_t textBytes = 0;
    for (std::size_t slot = 0; slot < shownSlots; ++slot) {
        if (cells_[slot].length != 0)
            kept = slot + 1;
        textBytes += cells_[slot].length;
    }
    if (!Oversized(ReservedBytes(), kept * sizeof(Span) + textBytes))
        return;
    for (std::size_t slot = kept; slot < cells_.size(); ++slot)
        liveBytes_ -= cells_[slot].length;
    cells_.resize(kept);
    cells_.shrink_to_fit();
    Compact();
}

std::size_t GridCells::ReservedBytes() const
{
    return arena_.capacity() + spare_.capacity() + cells_.capacity() * sizeof(Span);
}

QString GridCells::Shown(std::string_view bytes) const
{
    return utf8_ ? FromUtf8(bytes) : FromCp932(bytes);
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
    DropUnshownTexts();
    if ((arenaSize_ > (1u << 20) && arenaSize_ > 2 * liveBytes_) ||
        Oversized(arena_.capacity() + spare_.capacity(), liveBytes_))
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
    return Shown(Cell(index.column(), index.row()));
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
    // The view keeps each cell's 1-pixel slot for its line, but the lines
    // are drawn by paintEvent, on whole device pixels.
    setShowGrid(true);
    setGridStyle(Qt::NoPen);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setCursor(Qt::ArrowCursor);
    viewport()->setCursor(Qt::ArrowCursor);
    // Black on white under any theme; the selected row stays highlighted
    // when the focus is elsewhere.
    QPalette pal = palette();
    UseWindowColours(pal);
    setPalette(pal);
    KeepGridColours(this);
    SetRowCount(1000);
    setCurrentIndex(cells_->index(0, 0));
}

void StringGrid::SetRowCount(int rows)
{
    cells_->SetRowCount(rows);
}

QString StringGrid::CellText(int column, int row) const
{
    return cells_->Shown(Cell(column, row));
}

QString StringGrid::RowText(int row) const
{
    if (Cell(0, row).empty() && Cell(1, row).empty())
        return {};
    return CellText(0, row) + QLatin1Char('\t') + CellText(1, row);
}

bool StringGrid::CellIsCut(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QRect cell = visualRect(index);
    // The cell's own width without its line, less what the viewport hides.
    const int right = std::min(cell.left() + kColumnWidth, viewport()->width());
    const int room = right - cell.left() - kTextIndent;
    // More than twice as many bytes as the cell has pixels are more
    // characters than pixels, which never fit: such a text is not measured.
    const std::string_view bytes = Cell(index.column(), index.row());
    if (bytes.size() > 2 * static_cast<std::size_t>(kColumnWidth))
        return true;
    const QString text = cells_->Shown(bytes);
    return !text.isEmpty() && fontMetrics().horizontalAdvance(text) > room;
}

void StringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    horizontalScrollBar()->setRange(0, 0);
}

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(0);
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString row = RowText(currentIndex().row());
        if (!row.isEmpty())
            QApplication::clipboard()->setText(row);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void StringGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    DrawGridLines(painter);
}

void StringGrid::DrawGridLines(QPainter& painter)
{
    // The colour the view itself would draw with, which is the style
    // sheet's gridline-color when there is one.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const DeviceAxis across = HorizontalAxis(painter);
    const DeviceAxis down = VerticalAxis(painter);
    // The lines span the rows and columns there are, as far as the view shows them.
    const int right =
        std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
    const int bottom =
        std::min(viewport()->height(), verticalHeader()->length() - verticalOffset());
    if (right <= 0 || bottom <= 0)
        return;
    const DeviceSpan width{across.Edge(0), across.Edge(right)};
    const DeviceSpan height{down.Edge(0), down.Edge(bottom)};
    for (int row = std::max(rowAt(0), 0); row < RowCount(); ++row) {
        const int slot = rowViewportPosition(row) + rowHeight(row) - 1;
        if (slot >= bottom)
            break;
        painter.fillRect(DeviceRect(across, width, down, down.Line(slot)), colour);
    }
    for (int column = 0; column < cells_->columnCount(); ++column) {
        const int slot = columnViewportPosition(column) + columnWidth(column) - 1;
        if (slot >= right)
            break;
        painter.fillRect(DeviceRect(across, across.Line(slot), down, height), colour);
    }
}

bool StringGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    // A cell whose text is cut shows the whole entry while the pointer rests
    // on it; the others show nothing.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString rowTip =
        rowTip_ && index.isValid() && index.row() < RowCount() ? rowTip_(index.row()) : QString();
    if (CellIsCut(index)) {
        const int row = index.row();
        // Cut to the screen the pointer is on, less the tip's frame.
        const QScreen* screen = QGuiApplication::screenAt(help->globalPos());
        const QSize room = (screen ? screen : this->screen())->availableGeometry().size() -
                           QSize(kTipFrame, kTipFrame);
        QString tip = CellTipText(CellText(0, row), CellText(1, row), QToolTip::font(), room);
        if (!rowTip.isEmpty())
            tip += QStringLiteral("<hr>") +
                   rowTip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    } else if (!rowTip.isEmpty()) {
        QToolTip::showText(help->globalPos(), rowTip, viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace glossik::ui
