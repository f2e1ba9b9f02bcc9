// The grid's lines at the scale the run is at (1, 1.5 or 2; each scale is
// its own test program): every line as wide as every other in device
// pixels, each where its row or column ends, in the grid line colour under
// a style sheet too, and the selected row's colour reaching the lines on
// either side with no unpainted pixel between.

#include "WindowFixture.h"
#include "results/GridLines.h"
#include "window/StyleSheetColours.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <map>
#include <vector>

namespace glossik::ui::test {
namespace {

// The width a grid line has at each scale the tests run at: the scale's
// one pixel, with 1.5 taking the thinner of its two neighbours.
int ExpectedLineWidth(double scale)
{
    static const std::map<double, int> widths = {{1.0, 1}, {1.5, 1}, {2.0, 2}};
    const auto found = widths.find(scale);
    return found == widths.end() ? 0 : found->second;
}

// A run of pixels of one colour along a row or column of an image, in
// device pixels [start, end).
struct ColourRun {
    int start;
    int end;
};

std::vector<ColourRun> Runs(const QImage& image, QPoint from, QPoint step, int count, QRgb colour)
{
    std::vector<ColourRun> runs;
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        const QPoint at = from + step * i;
        const bool match = image.pixel(at) == colour;
        if (match && !inside)
            runs.push_back({i, i + 1});
        else if (match)
            runs.back().end = i + 1;
        inside = match;
    }
    return runs;
}

std::string Describe(const std::vector<ColourRun>& runs)
{
    std::string text;
    for (const ColourRun& run : runs)
        text += std::to_string(run.start) + "+" + std::to_string(run.end - run.start) + " ";
    return text;
}

struct SheetCase {
    const char* name;
    const char* sheet;
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridLines : public WindowFixture, public ::testing::WithParamInterface<SheetCase> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        qApp->setStyleSheet(QString::fromLatin1(GetParam().sheet));
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        qApp->setStyleSheet(QString());
    }
};

// Rows are checked along a column of pixels at grid x 100 (clear of the
// short texts), columns along a row of pixels 21 pixels into a row (below
// its text). The view draws no line along its own top and left edges.
// Positions are device pixels of the whole window; the grid's origin there
// is fractional at 1.5.
TEST_P(GridLines, AreEvenInPlaceAndMeetTheSelection)
{
    QByteArray terms;
    for (int i = 1; i <= 12; ++i)
        terms += "a" + QByteArray::number(i) + " b" + QByteArray::number(i) + "\r\n";
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("a"));
    ASSERT_EQ(unit_->HitCount, 12);
    const double scale = form.devicePixelRatio();
    const int width = ExpectedLineWidth(scale);
    ASSERT_GT(width, 0) << "no expected width for scale " << scale;
    const QRgb line = QColor(kGridLineRgb).rgb();

    QWidget* view = form.Sgrid->viewport();
    const QPointF origin = QPointF(view->mapTo(&form, QPoint(0, 0))) * scale;
    const int rowPitch = StringGrid::kRowHeight + 1;
    const int columnPitch = StringGrid::kColumnWidth + 1;
    const int viewHeight = view->height();
    const int viewWidth = view->width();

    for (int selected = 0; selected < 3; ++selected) {
        SCOPED_TRACE("selected row " + std::to_string(selected));
        form.Sgrid->setCurrentIndex(form.Sgrid->model()->index(selected, 0));
        QTest::qWait(10);
        const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb highlight =
            form.Sgrid->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        ASSERT_NE(highlight, line);

        // Down the grid: a line after each whole row, the first row's top
        // being the view's own edge.
        const int x = static_cast<int>(origin.x() + 100 * scale);
        const int top = static_cast<int>(std::ceil(origin.y()));
        const int deviceHeight =
            static_cast<int>(std::floor(origin.y() + viewHeight * scale)) - top;
        const std::vector<ColourRun> rows = Runs(shot, {x, top}, {0, 1}, deviceHeight, line);
        ASSERT_EQ(static_cast<int>(rows.size()), viewHeight / rowPitch) << Describe(rows);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].end - rows[k].start, width) << "line " << k << ": " << Describe(rows);
            const double rowEnd = origin.y() + static_cast<double>(k + 1) * rowPitch * scale - top;
            EXPECT_LT(std::abs(rows[k].end - rowEnd), 1.0)
                << "line " << k << ": " << Describe(rows);
        }
        // The selected row's colour fills it from line to line.
        const auto rowStart = [&](int row) { return row == 0 ? 0 : rows[row - 1].end; };
        for (int y = rowStart(selected); y < rows[selected].start; ++y)
            ASSERT_EQ(shot.pixel(x, top + y), highlight) << "y " << y << ": " << Describe(rows);
        // An unselected row's pixels next to its lines are the cells' white.
        const int other = selected == 0 ? 1 : 0;
        EXPECT_EQ(shot.pixel(x, top + rowStart(other)), qRgb(255, 255, 255));
        EXPECT_EQ(shot.pixel(x, top + rows[other].start - 1), qRgb(255, 255, 255));

        // Across a selected and an unselected row: the line between the columns.
        for (const int row : {selected, other}) {
            const int y = static_cast<int>(origin.y() + (row * rowPitch + 21) * scale);
            const int left = static_cast<int>(std::ceil(origin.x()));
            const int deviceWidth =
                static_cast<int>(std::floor(origin.x() + viewWidth * scale)) - left;
            const std::vector<ColourRun> columns = Runs(shot, {left, y}, {1, 0}, deviceWidth, line);
            ASSERT_EQ(static_cast<int>(columns.size()), viewWidth / columnPitch)
                << "row " << row << ": " << Describe(columns);
            for (const ColourRun& run : columns)
                EXPECT_EQ(run.end - run.start, width) << "row " << row << ": " << Describe(columns);
            const double columnEnd = origin.x() + columnPitch * scale - left;
            EXPECT_LT(std::abs(columns[0].end - columnEnd), 1.0) << Describe(columns);
            const QRgb cell = row == selected ? highlight : qRgb(255, 255, 255);
            for (const int at : {0, columns[0].start - 1, columns[0].end})
                EXPECT_EQ(shot.pixel(left + at, y), cell) << "row " << row << ", x " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, GridLines,
                         ::testing::Values(SheetCase{"NoSheet", ""},
                                           SheetCase{"DarkSheet",
                                                     "* { background-color: black; color: white; "
                                                     "gridline-color: #1b1b1b; }"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AxisCase {
    const char* name;
    double origin, scale;
    int from, slot;
    DeviceSpan line, cell; // the line in the slot; the cell from `from` up to it
};

void PrintTo(const AxisCase& c, std::ostream* os)
{
    *os << c.name;
}

class Axis : public ::testing::TestWithParam<AxisCase> {};

// Whole scales keep the slot as it is; fractional ones give a line of one
// width that ends where the next cell starts, wherever the origin falls.
TEST_P(Axis, PlacesLineAndCell)
{
    const AxisCase& c = GetParam();
    const DeviceAxis axis{c.origin, c.scale};
    EXPECT_EQ(axis.Line(c.slot), c.line);
    EXPECT_EQ(axis.Cell(c.from, c.slot), c.cell);
    EXPECT_EQ(axis.Line(c.slot).end, axis.Edge(c.slot + 1)) << "the next cell starts there";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Axis,
    ::testing::Values(AxisCase{"ScaleOne", 5, 1, 0, 24, {29, 30}, {5, 29}},
                      AxisCase{"ScaleTwo", 10, 2, 0, 24, {58, 60}, {10, 58}},
                      // Slot 24 is device 36 to 37.5: the line ends at 38.
                      AxisCase{"OneAndAHalf", 0, 1.5, 0, 24, {37, 38}, {0, 37}},
                      // The next row, 37.5 to 73.5, and its slot to 75.
                      AxisCase{"OneAndAHalfNextRow", 0, 1.5, 25, 49, {74, 75}, {38, 74}},
                      // Half a pixel in: slot 24 is 43.5 to 45.
                      AxisCase{"OneAndAHalfHalfwayIn", 7.5, 1.5, 0, 24, {44, 45}, {8, 44}},
                      AxisCase{"OneAndThreeQuarters", 0, 1.75, 0, 24, {42, 44}, {0, 42}},
                      AxisCase{"Three", 0, 3, 0, 24, {72, 75}, {0, 72}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glossik::ui::test
