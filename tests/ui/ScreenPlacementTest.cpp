// The window kept on a screen: the rule over a table of screens (in screen
// pixels), scales and stored positions, and the window itself placed so.

#include "window/ScreenPlacement.h"
#include "WindowFixture.h"

#include <QGuiApplication>
#include <QScreen>

namespace glossik::ui::test {
namespace {

struct OnScreenCase {
    const char* name;
    QList<QRect> screens; // in screen pixels
    int scale;
    QPoint stored;
    QPoint expected; // in the window's pixels, as the stored values are
};

class OnScreenTest : public ::testing::TestWithParam<OnScreenCase> {};

TEST_P(OnScreenTest, PlacesTheWindow)
{
    const OnScreenCase& c = GetParam();
    // What the window's pixels see of the screens at the scale.
    QList<QRect> screens;
    for (const QRect& s : c.screens)
        screens << QRect(s.topLeft() / c.scale, s.size() / c.scale);
    const QSize window(TFZel::kWidth, TFZel::kCompactHeight);
    const QSize grown(TFZel::kWidth, TFZel::kExpandedHeight);
    const QPoint placed = KeptOnScreen(c.stored, window, grown, screens);
    EXPECT_EQ(placed, c.expected);
    // Moved or not, at least half of it is seen; moved, all of it, grown too.
    std::int64_t seen = 0;
    for (const QRect& s : screens) {
        const QRect on = QRect(placed, window).intersected(s);
        seen += on.isEmpty() ? 0 : std::int64_t(on.width()) * on.height();
    }
    EXPECT_TRUE(screens.isEmpty() || 2 * seen >= std::int64_t(window.width()) * window.height());
    if (placed != c.stored) {
        bool whole = false;
        for (const QRect& s : screens)
            whole = whole || s.contains(QRect(placed, grown)) || s.width() < grown.width() ||
                    s.height() < grown.height();
        EXPECT_TRUE(whole);
    }
}

const QRect kWide{0, 0, 1600, 1000};

INSTANTIATE_TEST_SUITE_P(
    Table, OnScreenTest,
    ::testing::Values(
        OnScreenCase{"OnTheScreen", {kWide}, 1, {100, 100}, {100, 100}},
        // Partly off, mostly on: the place a person dragged it to stays.
        OnScreenCase{"AboveTheTopByAFifth", {kWide}, 1, {0, -20}, {0, -20}},
        OnScreenCase{"HalfOffTheRight", {kWide}, 1, {1600 - 225, 300}, {1600 - 225, 300}},
        // A sliver of 44 x 11 is not a window.
        OnScreenCase{"Sliver", {{0, 0, 2544, 1411}}, 1, {2500, 1400}, {2544 - 449, 1411 - 280}},
        // Stored at scale 1, read at scale 2: 574, 445 lies at 1148, 890 on
        // the 1600 x 1000 screen, with a quarter of it seen; it comes on with
        // room below for the results.
        OnScreenCase{"TwiceTheScale", {kWide}, 2, {574, 445}, {800 - 449, 500 - 280}},
        OnScreenCase{"TwiceTheScaleStillOn", {kWide}, 2, {100, 200}, {100, 200}},
        OnScreenCase{"FarBeyond", {kWide}, 1, {7000, 5000}, {1600 - 449, 1000 - 280}},
        OnScreenCase{"FarBefore", {kWide}, 1, {-3000, -3000}, {0, 0}},
        // A second screen that is gone: onto the one left, by the least move.
        OnScreenCase{"ScreenGone", {{0, 0, 1024, 768}}, 1, {-1500, 200}, {0, 200}},
        // Across two screens side by side and seen whole: stays.
        OnScreenCase{
            "AcrossTwo", {{0, 0, 1024, 768}, {0, 768, 1024, 768}}, 1, {100, 700}, {100, 700}},
        // Mostly off the right-hand screen of two: onto that one.
        OnScreenCase{"OffTheSecond",
                     {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
                     1,
                     {3100, 100},
                     {3200 - 449, 100}},
        OnScreenCase{"ScreenLeftOfTheFirst",
                     {{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}},
                     1,
                     {-1300, 500},
                     {-1300, 500}},
        OnScreenCase{"BelowTheLeftOne",
                     {{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}},
                     1,
                     {-1000, 2000},
                     {-1000, 1024 - 280}},
        // Wider than the screen: its left end shows; the grown window fits below.
        OnScreenCase{
            "ScreenNarrowerThanTheWindow", {{0, 0, 400, 300}}, 1, {1000, 1000}, {0, 300 - 280}},
        // Lower than the grown window: its top shows.
        OnScreenCase{
            "ScreenLowerThanTheResults", {{0, 0, 1024, 200}}, 1, {1000, 1000}, {1024 - 449, 0}},
        OnScreenCase{"NoScreens", {}, 1, {7000, 5000}, {7000, 5000}}),
    [](const auto& info) { return std::string(info.param.name); });

using WindowOnScreenTest = WindowFixture;

// Stored far off the screen: the window opens fully on it, and the stored
// values stay until the close writes where the window then stands.
TEST_F(WindowOnScreenTest, OpensOnTheScreenAndTheStoredValuesWaitForTheClose)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QByteArray stored = "FILE=word.txt\nTOP=" + QByteArray::number(screen.bottom() - 10) +
                              "\nLEF=" + QByteArray::number(screen.right() - 40) + "\nNOR=0\n";
    WriteIni(stored);
    TFZel& form = Open();
    EXPECT_TRUE(screen.contains(form.frameGeometry())) << form.pos().x() << "," << form.pos().y();
    EXPECT_EQ(form.pos(), QPoint(screen.right() + 1 - 449, screen.bottom() + 1 - 280));
    EXPECT_EQ(IniValue("TOP"), QString::number(screen.bottom() - 10));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(IniValue("TOP"), QString::number(form.pos().y()));
    EXPECT_EQ(IniValue("LEF"), QString::number(form.pos().x()));
}

} // namespace
} // namespace glossik::ui::test
