#include "WindowFixture.h"

#include <QImage>

namespace glossik::ui::test {
namespace {

using ScreenshotTest = WindowFixture;

int Grey(const QImage& image, QPoint client)
{
    return qGray(image.pixel(client + QPoint(TFZel::kFrame, TFZel::kFrame)));
}

TEST_F(ScreenshotTest, WindowAtBothHeights)
{
    WriteTerms("k1 to_go\r\nk2 into\r\n");
    TFZel& form = Open();
    const QImage compact = form.grab().toImage();
    compact.save(QStringLiteral(GLOSSIK_SHOT_DIR "/window-110.png"));
    ASSERT_EQ(compact.size(), QSize(449, 110));
    // Banner and status strip read as one dark surface where they meet.
    EXPECT_LE(std::abs(Grey(compact, {220, 76}) - Grey(compact, {220, 95})), 12);
    EXPECT_LT(Grey(compact, {420, 95}), 0x80);

    Search(QStringLiteral("to"));
    QTest::qWait(50); // let the grid settle its scroll bar, as a person would see it
    const QImage expanded = form.grab().toImage();
    expanded.save(QStringLiteral(GLOSSIK_SHOT_DIR "/window-280.png"));
    ASSERT_EQ(expanded.size(), QSize(449, 280));
    // The grid is whole from y 80 to 248, with no scroll bar for two rows:
    // white cells up to its right edge, and the status strip from 249 to 273.
    EXPECT_EQ(expanded.pixel(QPoint(430, 140) + QPoint(3, 3)), qRgb(255, 255, 255));
    EXPECT_EQ(expanded.pixel(QPoint(430, 245) + QPoint(3, 3)), qRgb(255, 255, 255));
    EXPECT_LT(Grey(expanded, {420, 252}), 0x80);
    EXPECT_LT(Grey(expanded, {420, 272}), 0x80);
    // The search box covers the banner's dark slot entirely.
    for (int y = 24; y <= 50; ++y)
        for (int x = 96; x <= 344; ++x)
            ASSERT_NE(expanded.pixel(QPoint(x + 3, y + 3)), qRgb(0x2E, 0x2D, 0x2D))
                << x << "," << y;
    // The frame is drawn round the client area, not the client's silver.
    EXPECT_NE(expanded.pixel(0, 0), qRgb(0xC0, 0xC0, 0xC0));
}

} // namespace
} // namespace glossik::ui::test
