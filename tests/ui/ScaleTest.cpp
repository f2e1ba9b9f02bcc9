// The window on a screen of twice the density (QT_SCALE_FACTOR=2, set by
// scale_main.cpp before the application starts): the pictures, the open
// button's glyph, the frame and the speed button edges drawn at that scale.

#include "WindowFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace glossik::ui::test {
namespace {

class ScaleTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    }
    // The whole window in screen pixels.
    QImage Shot() const
    {
        const QImage image = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image.size(), form_->size() * 2);
        return image;
    }
    // Screen pixel (dx, dy) of client pixel `client`: each client pixel is 2 x 2.
    static QPoint Screen(QPoint client, int dx = 0, int dy = 0)
    {
        return (client + QPoint(TFZel::kFrame, TFZel::kFrame)) * 2 + QPoint(dx, dy);
    }
    static QImage Large(const char* name)
    {
        return QImage(QStringLiteral(":/pictures/%1@2x.png").arg(QLatin1String(name)))
            .convertToFormat(QImage::Format_RGB32);
    }
};

struct LetteringCase {
    const char* name;
    const char* picture;
    QPoint at;  // where the picture lies, in client pixels
    QRect area; // the lettering (or a part no control covers), in 96-dpi pixels
};

void PrintTo(const LetteringCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lettering : public ScaleTest, public ::testing::WithParamInterface<LetteringCase> {};

// Every screen pixel of the lettering is the large picture's own pixel.
TEST_P(Lettering, ComesFromTheLargePicture)
{
    const LetteringCase& c = GetParam();
    Open();
    const QImage shot = Shot();
    const QImage large = Large(c.picture);
    ASSERT_FALSE(large.isNull());
    for (int y = c.area.top() * 2; y < (c.area.bottom() + 1) * 2; ++y)
        for (int x = c.area.left() * 2; x < (c.area.right() + 1) * 2; ++x)
            ASSERT_EQ(shot.pixel(Screen(c.at) + QPoint(x, y)), large.pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Lettering,
    ::testing::Values(
        LetteringCase{"Name", "banner", {0, 0}, QRect(QPoint(5, 4), QPoint(77, 16))},
        LetteringCase{"Label", "banner", {0, 0}, QRect(QPoint(14, 32), QPoint(73, 48))},
        LetteringCase{"Search", "search", {352, 24}, QRect(0, 0, 79, 28)},
        LetteringCase{"Minimise", "minimise", {403, 3}, QRect(0, 0, 15, 15)},
        LetteringCase{"Status", "status", {0, 79}, QRect(QPoint(386, 0), QPoint(442, 24))}),
    [](const auto& info) { return std::string(info.param.name); });

// The open button's folder is the large glyph, its flap tip at client
// (103, 10) a full 2 x 2 block.
TEST_F(ScaleTest, OpenButtonUsesTheLargeGlyph)
{
    Open();
    const QImage shot = Shot();
    const QImage strip = Large("open-glyphs");
    ASSERT_EQ(strip.size(), QSize(80, 40));
    const QRgb olive = strip.pixel(0, strip.height() - 1);
    int compared = 0;
    for (int y = 2; y < 40; ++y) { // the glyph's top row lies above the button
        for (int x = 0; x < 40; ++x) {
            if (strip.pixel(x, y) == olive)
                continue;
            ASSERT_EQ(shot.pixel(Screen({85, 1}) + QPoint(x, y)), strip.pixel(x, y))
                << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 400);
    for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        EXPECT_EQ(shot.pixel(Screen({103, 10}) + d), qRgb(0, 0, 0));
}

// The frame's three rings and a hovered button's edge are 2 screen pixels
// wide, like every other line at this scale.
TEST_F(ScaleTest, BevelLinesAreTwoScreenPixelsWide)
{
    TFZel& form = Open();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(form.Sb2->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(form.Sb2, &enter);
    const QImage shot = Shot();
    const int middle = shot.height() / 2;
    for (int ring = 0; ring < 3; ++ring) {
        EXPECT_EQ(shot.pixel(2 * ring, middle), shot.pixel(2 * ring + 1, middle)) << ring;
        EXPECT_EQ(shot.pixel(middle, 2 * ring), shot.pixel(middle, 2 * ring + 1)) << ring;
    }
    EXPECT_NE(shot.pixel(0, middle), shot.pixel(2, middle));

    const QRgb light = form.Sb2->palette().color(QPalette::Light).rgb();
    const QRgb dark = form.Sb2->palette().color(QPalette::Dark).rgb();
    for (int i = 2; i < 38; ++i) {
        // Sb2 spans client x 108 to 127, y 2 to 21.
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(shot.pixel(Screen({108, 2}) + QPoint(i, d)), light) << "top " << i;
            EXPECT_EQ(shot.pixel(Screen({108, 2}) + QPoint(d, i)), light) << "left " << i;
            EXPECT_EQ(shot.pixel(Screen({108, 21}) + QPoint(i, d)), dark) << "bottom " << i;
            EXPECT_EQ(shot.pixel(Screen({127, 2}) + QPoint(d, i)), dark) << "right " << i;
        }
    }
}

// A position stored at scale 1 near the screen's bottom right lies at twice
// that at scale 2, mostly off the screen: the window opens fully on it.
TEST_F(ScaleTest, AStoredPlaceOffTheScreenAtThisScaleComesOnIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint stored = screen.bottomRight() * 0.7;
    WriteIni("TOP=" + QByteArray::number(stored.y()) + "\nLEF=" + QByteArray::number(stored.x()) +
             "\n");
    TFZel& form = Open();
    // The offscreen screen is narrower than the window at this scale: its
    // left end shows, and the whole of its height, grown as well.
    const QRect placed = form.frameGeometry();
    EXPECT_TRUE(screen.contains(placed) ||
                (placed.left() == screen.left() && placed.top() >= screen.top() &&
                 placed.top() + TFZel::kExpandedHeight <= screen.bottom() + 1))
        << placed.x() << "," << placed.y() << " on " << screen.width() << "x" << screen.height();
    EXPECT_NE(form.pos(), stored);
    EXPECT_EQ(IniValue("LEF"), QString::number(stored.x()));
}

} // namespace
} // namespace glossik::ui::test
