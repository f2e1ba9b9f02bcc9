#include "results/StringGrid.h"

#include "results/CellTip.h"
#include "results/GridLines.h"
#include "results/StatusMark.h"
#include "results/VisibleText.h"
#include "window/Colours.h"
#include "window/Cp932Text.h"
#include "window/StyleSheetColours.h"

#include "glossik/TermSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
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
#include <iterator>
#include <utility>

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

// The ground of a matched part: the row's ground moved toward a warm yellow
// (toward its text's colour on the selected row), as far as the text on it
// still keeps the contrast body text needs.
QColor MarkGround(const QColor& ground, const QColor& ink, bool selected)
{
    const QColor toward = selected ? ink : QColor(0xFF, 0xD8, 0x40);
    QColor best = ground;
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(ground.redF() + (toward.redF() - ground.redF()) * t),
            static_cast<float>(ground.greenF() + (toward.greenF() - ground.greenF()) * t),
            static_cast<float>(ground.blueF() + (toward.blueF() - ground.blueF()) * t));
        if (Contrast(ink, mixed) < (selected ? kHighlightedTextContrast : kTextContrast))
            break;
        best = mixed;
    }
    return best;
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
        QRect text = option.rect.adjusted(StringGrid::kTextIndent, 2, 0, 0);
        const auto status = static_cast<TermStatus>(index.data(GridCells::kStatusRole).toInt());
        if (status != TermStatus::None)
            text.setLeft(text.left() + DrawStatusMark(*painter, option, text, status, selected));
        const QString shown = Visible(index.data(Qt::DisplayRole).toString());
        const auto marks = index.data(GridCells::kMarkRole).value<QList<QPoint>>();
        if (!marks.isEmpty())
            DrawMarks(*painter, option, text, shown, marks, selected);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        painter->restore();
    }

    // The width the mark and a blank after it take.
    static int StatusMarkWidth(const QFont& font, TermStatus status)
    {
        return QFontMetrics(font).horizontalAdvance(StatusMark(status) + QLatin1Char(' '));
    }

private:
    // The mark before the target, in the warning colour and bold, so that
    // the status is seen before the term is taken; returns the room it took.
    static int DrawStatusMark(QPainter& painter, const QStyleOptionViewItem& option,
                              const QRect& text, TermStatus status, bool selected)
    {
        painter.save();
        QFont bold = option.font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(StatusMarkColour(option.palette, selected));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         StatusMark(status));
        painter.restore();
        return StatusMarkWidth(bold, status);
    }

    // The matched parts on a ground of their own, under the text as it is
    // drawn anyway, and underlined: the ground mixes the row's own colours,
    // so the text on it reads under any palette or style sheet, and the line
    // tells the parts apart where the colours are close.
    static void DrawMarks(QPainter& painter, const QStyleOptionViewItem& option, const QRect& text,
                          const QString& shown, const QList<QPoint>& marks, bool selected)
    {
        const QPalette& palette = option.palette;
        const QColor ink =
            palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor ground =
            palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
        const QColor mark = MarkGround(ground, ink, selected);
        const QFontMetrics metrics(option.font);
        const int lineY = text.top() + metrics.ascent() + std::max(1, metrics.underlinePos());
        for (const QPoint& part : marks) {
            const int from = text.left() + metrics.horizontalAdvance(shown.left(part.x()));
            const int width = metrics.horizontalAdvance(shown.mid(part.x(), part.y()));
            if (from >= text.right() + 1)
                break;
            painter.fillRect(QRect(from, text.top() - 1, width, metrics.height() + 1), mark);
            painter.fillRect(QRect(from, lineY, width, std::max(1, metrics.lineWidth())), ink);
        }
    }
};

} // namespace

namespace {

const QEvent::Type kPagesRead = static_cast<QEvent::Type>(QEvent::registerEventType());

// Pages of read rows kept: a screenful spans two or three, and the rest
// are the ones scrolled past lately. Bytes beyond the bound go, down to
// the pages the screen may need.
constexpr std::size_t kPagesKept = 64;
constexpr std::size_t kPageBytesKept = std::size_t{4} << 20;
constexpr std::size_t kPagesAlwaysKept = 4;

} // namespace

GridCells::GridCells(QObject* parent)
    : QAbstractTableModel(parent),
      // Posted from the reader's thread; the reader ends before the
      // object does, so no event is posted to a dying one.
      reader_([this] { QCoreApplication::postEvent(this, new QEvent(kPagesRead)); })
{
}

QVariant GridCells::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnNames_.size())
        return columnNames_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void GridCells::AddHits(HitBatch&& batch)
{
    KeepRows(static_cast<std::size_t>(std::max<std::int64_t>(batch.firstRow, 0)));
    if (batch.rows.empty())
        return;
    const std::uint64_t base = end_;
    const auto firstRow = static_cast<std::int64_t>(rowCountHeld_);
    const MatchRule& rule = batch.match;
    if (runs_.empty() || runs_.back().rule.text != rule.text ||
        runs_.back().rule.prefix != rule.prefix || runs_.back().rule.encoding != rule.encoding ||
        (batch.file && runs_.back().file != batch.file))
        runs_.push_back(Run{firstRow, std::move(batch.match), std::move(batch.file)});
    for (HitRow& row : batch.rows)
        if (!row.Placed())
            row.at += base;
    for (const HitComment& comment : batch.comments)
        comments_.push_back(CommentAt{firstRow + comment.row, comment.at + base, comment.length});
    rowCountHeld_ += batch.rows.size();
    // Copied into room of its own size: the batch's vector, let go, is
    // taken again by the search thread, whose pages are then already in
    // place, and the fresh pages are touched here, beside the search.
    rowRuns_.push_back(RowRun{firstRow, std::vector<HitRow>(batch.rows.begin(), batch.rows.end())});
    // A batch of placed hits only has no block (one with hits of empty
    // fields still has one, for their places to point into).
    if (batch.bytes.capacity() != 0) {
        end_ += batch.bytes.size();
        blocks_.push_back(Block{base, firstRow, std::move(batch.bytes)});
    }
}

void GridCells::KeepRows(std::size_t first)
{
    if (first == 0) {
        ClearHits();
        return;
    }
    if (first >= rowCountHeld_)
        return;
    while (!rowRuns_.empty() && rowRuns_.back().firstRow >= static_cast<std::int64_t>(first))
        rowRuns_.pop_back();
    if (!rowRuns_.empty())
        rowRuns_.back().rows.resize(first - static_cast<std::size_t>(rowRuns_.back().firstRow));
    rowCountHeld_ = first;
    const auto rows = static_cast<std::int64_t>(first);
    // Blocks that start with a replaced hit hold only replaced hits' text.
    while (!blocks_.empty() && blocks_.back().firstRow >= rows) {
        end_ = blocks_.back().base;
        blocks_.pop_back();
    }
    while (!runs_.empty() && runs_.back().firstRow >= rows)
        runs_.pop_back();
    while (!comments_.empty() && comments_.back().row >= rows)
        comments_.pop_back();
    // The rows from `first` on are replaced: their pages, and any page
    // still being read, are no answer.
    DropPages([&](const Page& page) { return (page.page + 1) * kPageRows > rows; });
    ForgetReads();
}

void GridCells::ClearHits()
{
    const std::size_t held = ReservedBytes();
    std::vector<Block>().swap(blocks_);
    std::vector<RowRun>().swap(rowRuns_);
    rowCountHeld_ = 0;
    std::vector<Run>().swap(runs_);
    std::deque<CommentAt>().swap(comments_);
    end_ = 0;
    std::vector<Page>().swap(pages_);
    pageBytes_ = 0;
    ForgetReads();
    // A million placed hits hold less than a kept buffer, but are as much
    // memory the window no longer needs.
    if (held > (std::size_t{4} << 20))
        ReturnFreedMemory();
}

const char* GridCells::BytesAt(std::uint64_t at) const
{
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                  [](std::uint64_t a, const Block& b) { return a < b.base; });
    --block; // the first block starts at 0, so one lies at or before any hit
    return block->bytes.data() + (at - block->base);
}

template <class Which> void GridCells::DropPages(Which which) const
{
    for (const Page& page : pages_)
        if (which(page))
            pageBytes_ -= page.bytes;
    std::erase_if(pages_, which);
}

void GridCells::ForgetReads()
{
    reader_.Forget(++generation_);
}

const RowRead* GridCells::ReadPlaced(int row) const
{
    const std::int64_t page = row / kPageRows;
    for (int tries = 0;; ++tries) {
        const auto at = static_cast<std::size_t>(row - page * kPageRows);
        for (const Page& kept : pages_) {
            if (kept.page == page && at < kept.rows.size() && kept.rows[at].read) {
                kept.used = ++uses_;
                return &kept.rows[at];
            }
        }
        AskFor(page, at);
        if (!readsWait_ || tries > 0)
            return nullptr;
        reader_.WaitFor(generation_, page);
        // Answered without a redraw: nothing was drawn blank.
        for (PageRead& read : reader_.Take())
            Keep(std::move(read));
    }
}

void GridCells::AskFor(std::int64_t page, std::size_t from) const
{
    const auto ask = [&](std::int64_t p, std::size_t first_read) {
        const std::int64_t first = p * kPageRows;
        if (p < 0 || first >= static_cast<std::int64_t>(rowCountHeld_) ||
            reader_.Asked(generation_, p))
            return;
        // A page kept whole needs nothing; one kept before more rows came
        // is read again.
        const std::int64_t last =
            std::min<std::int64_t>(first + kPageRows, static_cast<std::int64_t>(rowCountHeld_));
        for (const Page& kept : pages_)
            if (kept.page == p && kept.readRows == kept.rows.size() &&
                first + static_cast<std::int64_t>(kept.rows.size()) >= last)
                return;
        std::vector<RowWanted> rows(static_cast<std::size_t>(last - first));
        for (std::int64_t r = first; r < last; ++r) {
            const HitRow& hit = *RowAt(static_cast<std::size_t>(r));
            const Run* run = RunOf(static_cast<int>(r));
            if (hit.Placed() && run && run->file)
                rows[static_cast<std::size_t>(r - first)] = {hit.Place(), run->file,
                                                             run->rule.encoding};
        }
        reader_.Want(generation_, p, std::move(rows), first_read);
    };
    // The reader takes the newest first: the page wanted, then those
    // beside it, for the rows scrolled to next. A look that waits for its
    // page reads that page only.
    if (!readsWait_) {
        ask(page - 1, 0);
        ask(page + 1, 0);
    }
    ask(page, from);
}

void GridCells::customEvent(QEvent* event)
{
    if (event->type() == kPagesRead)
        TakePages();
}

void GridCells::TakePages()
{
    for (PageRead& read : reader_.Take()) {
        const auto first = static_cast<int>(read.page * kPageRows + read.first);
        const int last = first + static_cast<int>(read.rows.size()) - 1;
        Keep(std::move(read));
        // Drawn blank until now.
        CellsChanged(first, last);
        Q_EMIT RowsRead(first, last);
    }
}

void GridCells::Keep(PageRead&& read) const
{
    auto kept = std::find_if(pages_.begin(), pages_.end(),
                             [&](const Page& page) { return page.page == read.page; });
    // A page read again with more rows replaces the one kept.
    if (kept == pages_.end() || kept->rows.size() != read.size) {
        DropPages([&](const Page& page) { return page.page == read.page; });
        pages_.push_back(
            Page{read.page, std::vector<RowRead>(read.size), 0, read.size * sizeof(RowRead), 0});
        pageBytes_ += pages_.back().bytes;
        kept = std::prev(pages_.end());
    }
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        RowRead& row = kept->rows[read.first + i];
        kept->readRows += row.read ? 0 : 1;
        kept->bytes -= row.bytes.size();
        pageBytes_ -= row.bytes.size();
        row = std::move(read.rows[i]);
        bytes += row.bytes.size();
    }
    kept->bytes += bytes;
    kept->used = ++uses_;
    pageBytes_ += bytes;
    while (pages_.size() > kPagesAlwaysKept &&
           (pages_.size() > kPagesKept || pageBytes_ > kPageBytesKept)) {
        const auto oldest =
            std::min_element(pages_.begin(), pages_.end(),
                             [](const Page& a, const Page& b) { return a.used < b.used; });
        pageBytes_ -= oldest->bytes;
        pages_.erase(oldest);
    }
}

bool GridCells::RowReady(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rowCountHeld_ ||
        !RowAt(static_cast<std::size_t>(row))->Placed())
        return true;
    return ReadPlaced(row) != nullptr;
}

std::size_t GridCells::ReservedBytes() const
{
    std::size_t bytes = rowRuns_.capacity() * sizeof(RowRun) + blocks_.capacity() * sizeof(Block) +
                        comments_.size() * sizeof(CommentAt) + runs_.capacity() * sizeof(Run) +
                        pageBytes_;
    for (const Block& block : blocks_)
        bytes += block.bytes.capacity();
    for (const RowRun& run : rowRuns_)
        bytes += run.rows.capacity() * sizeof(HitRow);
    return bytes;
}

QString GridCells::Shown(std::string_view bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? FromUtf8(bytes) : FromCp932(bytes);
}

const HitRow* GridCells::RowAt(std::size_t row) const
{
    const auto run =
        std::upper_bound(rowRuns_.begin(), rowRuns_.end(), static_cast<std::int64_t>(row),
                         [](std::int64_t r, const RowRun& b) { return r < b.firstRow; });
    const RowRun& at = *std::prev(run); // the first run starts at row 0
    return &at.rows[row - static_cast<std::size_t>(at.firstRow)];
}

const GridCells::Run* GridCells::RunOf(int row) const
{
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), std::int64_t{row},
                                      [](std::int64_t r, const Run& b) { return r < b.firstRow; });
    return run == runs_.begin() ? nullptr : &*std::prev(run);
}

const MatchRule& GridCells::RuleOf(int row) const
{
    static const MatchRule none;
    const Run* run = RunOf(row);
    return run ? run->rule : none;
}

QString GridCells::Text(int column, int row) const
{
    return Shown(Cell(column, row), RuleOf(row).encoding);
}

QString GridCells::Comment(int row) const
{
    if (row >= 0 && static_cast<std::size_t>(row) < rowCountHeld_) {
        const HitRow& hit = *RowAt(static_cast<std::size_t>(row));
        if (hit.Placed()) {
            const RowRead* read = ReadPlaced(row);
            return read ? Shown(read->Comment(), RuleOf(row).encoding) : QString();
        }
    }
    const auto comment =
        std::lower_bound(comments_.begin(), comments_.end(), std::int64_t{row},
                         [](const CommentAt& c, std::int64_t r) { return c.row < r; });
    if (comment == comments_.end() || comment->row != row)
        return {};
    return Shown(std::string_view(BytesAt(comment->at), comment->length), RuleOf(row).encoding);
}

std::string_view GridCells::Cell(int column, int row) const
{
    if (row < 0 || column < 0 || column > 1 || static_cast<std::size_t>(row) >= rowCountHeld_)
        return {};
    const HitRow& hit = *RowAt(static_cast<std::size_t>(row));
    if (hit.Placed()) {
        const RowRead* read = ReadPlaced(row);
        if (!read)
            return {};
        return column == 0 ? read->Left() : read->Right();
    }
    const char* left = BytesAt(hit.at);
    return column == 0 ? std::string_view(left, hit.leftLength)
                       : std::string_view(left + hit.leftLength, hit.rightLength);
}

QList<QPoint> GridCells::Marks(int column, int row) const
{
    QList<QPoint> marks;
    const std::string_view bytes = Cell(column, row);
    if (bytes.empty())
        return marks;
    const MatchRule& rule = RuleOf(row);
    // Positions in characters as drawn: the text before a range, and the
    // range, turned into Unicode on their own (both are whole characters).
    for (const ByteRange& range : MatchedRanges(bytes, column, rule)) {
        const auto start =
            static_cast<int>(Shown(bytes.substr(0, range.begin), rule.encoding).size());
        const auto length = static_cast<int>(
            Shown(bytes.substr(range.begin, range.end - range.begin), rule.encoding).size());
        marks.append(QPoint(start, length));
    }
    return marks;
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
    if (!index.isValid())
        return {};
    if (role == kMarkRole)
        return QVariant::fromValue(Marks(index.column(), index.row()));
    if (role == kStatusRole)
        return index.column() == 1 && !Cell(1, index.row()).empty()
                   ? static_cast<int>(StatusOfComment(Comment(index.row())))
                   : 0;
    if (role != Qt::DisplayRole)
        return {};
    return Text(index.column(), index.row());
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
    connect(cells_, &GridCells::RowsRead, this, [this](int first, int last) {
        if (copyRow_ >= first && copyRow_ <= last) {
            const int row = std::exchange(copyRow_, -1);
            CopyRow(row);
        }
    });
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

void StringGrid::ClearHits()
{
    copyRow_ = -1;
    cells_->ClearHits();
}

void StringGrid::KeepHits(int rows)
{
    if (copyRow_ >= rows)
        copyRow_ = -1;
    cells_->KeepRows(static_cast<std::size_t>(std::max(rows, 0)));
    SetRowCount(rows);
}

void StringGrid::CopyRow(int row)
{
    const QString text = RowText(row);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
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
    int room = right - cell.left() - kTextIndent;
    if (const auto status =
            static_cast<TermStatus>(cells_->data(index, GridCells::kStatusRole).toInt());
        status != TermStatus::None) {
        QFont bold = font();
        bold.setBold(true);
        room -= CellDelegate::StatusMarkWidth(bold, status);
    }
    // More than twice as many bytes as the cell has pixels are more
    // characters than pixels, which never fit: such a text is not measured.
    const std::string_view bytes = Cell(index.column(), index.row());
    if (bytes.size() > 2 * static_cast<std::size_t>(kColumnWidth))
        return true;
    const QString text = cells_->Shown(bytes, cells_->RuleOf(index.row()).encoding);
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
        // A row not yet read is copied when it comes, off the GUI thread:
        // the window never waits for a file, even for a copy.
        const int row = currentIndex().row();
        copyRow_ = -1;
        if (cells_->RowReady(row))
            CopyRow(row);
        else
            copyRow_ = row;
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
    DrawFocusMark(painter);
}

void StringGrid::DrawFocusMark(QPainter& painter)
{
    // The selected row is highlighted wherever the focus is; a dotted frame
    // inside it says that the keys go to the grid.
    const int row = currentIndex().row();
    if (!hasFocus() || row < 0)
        return;
    const QRect across =
        visualRect(cells_->index(row, 0)).united(visualRect(cells_->index(row, 1)));
    if (across.isEmpty())
        return;
    painter.setPen(
        QPen(palette().color(QPalette::Active, QPalette::HighlightedText), 1, Qt::DotLine));
    painter.drawRect(across.adjusted(1, 1, -3, -3));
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
