// Pixel checks on the window's pictures and the icon, as the program loads them: from the
// compiled-in resource under ":/pictures/".

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the one QGuiApplication that the tests share. GoogleTest calls SetUp before the first test
// and TearDown after the last, so the application is gone before static objects are destroyed.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication reads the variable while it is being built, so this has to come first.
        // The offscreen platform needs no display; a value set from outside is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are
    // members and not locals of SetUp. They stand before app_ because members are destroyed in
    // reverse order.
    int argc_ = 1;
    // Thirteen characters and the closing zero. The array is not const because argv takes pointers
    // to char that may be written to.
    char name_[14] = "pictures_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// The variable serves only to make this call while static objects are set up, before the tests
// run. GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Brings each picture to 32 bits a pixel, whatever depth its file has, so that colours can be
// compared as 0xAARRGGBB and PinnedPicture can count on four bytes a pixel. A picture that cannot
// be loaded stays null through the conversion.
QImage load(const char* name)
{
    const QImage image(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Level of a grey pixel; -1 if red, green and blue differ.
int level(QRgb pixel)
{
    if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) {
        return -1;
    }
    return qRed(pixel);
}

// A test name from a file name: "search-pressed.png" gives "search_pressed".
std::string caseName(const char* file)
{
    std::string name(file);
    // GoogleTest accepts only letters, digits and underscores in the name of a case, so the
    // extension goes and hyphens are replaced.
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

QString at(int x, int y)
{
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

// --- Sizes -------------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    int width;
    int height;
};

class PictureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSize, LoadsFromTheResourceAtItsSize)
{
    const SizeCase c = GetParam();
    const QImage image = load(c.name);
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.width(), c.width) << c.name;
    EXPECT_EQ(image.height(), c.height) << c.name;
}

// open-glyphs.png is twice as wide as it is high because it holds two glyphs of 20 x 20 side by
// side, the normal and the disabled one.
INSTANTIATE_TEST_SUITE_P(
    All, PictureSize,
    ::testing::Values(SizeCase{"banner.png", 443, 83}, SizeCase{"status.png", 443, 25},
                      SizeCase{"search.png", 79, 28}, SizeCase{"search-pressed.png", 79, 28},
                      SizeCase{"minimise.png", 15, 15}, SizeCase{"minimise-pressed.png", 15, 15},
                      SizeCase{"close.png", 15, 15}, SizeCase{"close-pressed.png", 15, 15},
                      SizeCase{"open-glyphs.png", 40, 20}, SizeCase{"glossik.png", 32, 32}),
    [](const auto& info) { return caseName(info.param.name); });

// --- Grey tones --------------------------------------------------------------------------------

constexpr QRect slot(QPoint(96, 24), QPoint(344, 50));
// Red is one step above green and blue here, so level() gives -1 for this colour and the checks
// for grey have to leave the slot out. The slot is given by two corner pixels that both belong to
// it, which makes it 249 wide and 27 high.
constexpr QRgb slotColour = 0xFF2E2D2D;

class GreyPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(GreyPicture, IsOpaqueAndGreyEverywhereOutsideTheSlot)
{
    const QImage image = load(GetParam());
    ASSERT_FALSE(image.isNull());
    const bool banner = QString::fromLatin1(GetParam()) == QStringLiteral("banner.png");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_EQ(qAlpha(pixel), 255) << GetParam() << qPrintable(at(x, y));
            // The exception is tied to the banner by name, because the same coordinates can occur
            // elsewhere: row 24 of status.png crosses the slot's rectangle and still has to be
            // grey.
            if (!(banner && slot.contains(x, y))) {
                ASSERT_NE(level(pixel), -1) << GetParam() << qPrintable(at(x, y));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, GreyPicture,
                         ::testing::Values("banner.png", "status.png", "search.png",
                                           "search-pressed.png", "minimise.png",
                                           "minimise-pressed.png", "close.png",
                                           "close-pressed.png"),
                         [](const auto& info) { return caseName(info.param); });

// --- Banner ------------------------------------------------------------------------------------

struct RowCase {
    int row;
    int level;
};

class BannerRow : public ::testing::TestWithParam<RowCase> {};

// Sampled left of the name, between label and slot, and right of the slot.
TEST_P(BannerRow, HasItsGreyAcrossTheWidth)
{
    const QImage image = load("banner.png");
    const RowCase c = GetParam();
    // These columns keep clear of nameBox (5 to 77), labelBox (14 to 73) and the slot (96 to 344),
    // so each row must show a single level in all of them.
    for (const int x : {0, 2, 86, 90, 350, 400, 442}) {
        EXPECT_EQ(level(image.pixel(x, c.row)), c.level) << qPrintable(at(x, c.row));
    }
}

INSTANTIATE_TEST_SUITE_P(Gradient, BannerRow,
                         ::testing::Values(RowCase{0, 0x44}, RowCase{1, 0x44}, RowCase{19, 0x7B},
                                           RowCase{26, 0x7B}, RowCase{82, 0x6F}),
                         [](const auto& info) { return "Row" + std::to_string(info.param.row); });

TEST(Banner, RisesByAboutThreeLevelsARowToRow19)
{
    const QImage image = load("banner.png");
    // From 0x44 in row 1 to 0x7B in row 19 the level climbs by 55 in 18 steps, a little over 3
    // each. Whole levels cannot follow that exactly, hence the range of 2 to 4.
    for (int y = 2; y <= 19; ++y) {
        const int step = level(image.pixel(420, y)) - level(image.pixel(420, y - 1));
        EXPECT_GE(step, 2) << y;
        EXPECT_LE(step, 4) << y;
    }
}

TEST(Banner, SlotIsExactlyTheSearchBoxRectangle)
{
    const QImage image = load("banner.png");
    // Every pixel within must have the slot's colour and every neighbour along the four sides must
    // not, so the slot can neither shrink nor spread by a pixel without a failure.
    for (int y = slot.top(); y <= slot.bottom(); ++y) {
        for (int x = slot.left(); x <= slot.right(); ++x) {
            ASSERT_EQ(image.pixel(x, y), slotColour) << qPrintable(at(x, y));
        }
        EXPECT_NE(image.pixel(slot.left() - 1, y), slotColour) << y;
        EXPECT_NE(image.pixel(slot.right() + 1, y), slotColour) << y;
    }
    for (int x = slot.left(); x <= slot.right(); ++x) {
        EXPECT_NE(image.pixel(x, slot.top() - 1), slotColour) << x;
        EXPECT_NE(image.pixel(x, slot.bottom() + 1), slotColour) << x;
    }
}

// --- White texts -------------------------------------------------------------------------------

struct TextCase {
    const char* name;
    int backgroundColumn; // a column that shows only the background
    QRect area;           // where the picture's background is (frame and slot excluded)
    // Text may lie nowhere else, and each of these boxes must hold some.
    std::vector<QRect> boxes;
    // Whether each box must also hold pixels at least 20 levels darker than the background of
    // their row.
    bool shadow;
};

class PictureText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PictureText, WhiteTextLiesOnlyInsideItsBoxes)
{
    const TextCase& c = GetParam();
    const QImage image = load(c.name);
    // For each box, the highest level met in it and the lowest difference from the background of
    // the row. The starting values 0 and 255 give way to the first pixels read.
    std::vector<int> brightest(c.boxes.size(), 0);
    std::vector<int> darkest(c.boxes.size(), 255);
    for (int y = c.area.top(); y <= c.area.bottom(); ++y) {
        // Read again for each row, because the background changes from row to row. One value for
        // the whole picture would take the gradient for text.
        const int background = level(image.pixel(c.backgroundColumn, y));
        for (int x = c.area.left(); x <= c.area.right(); ++x) {
            // QStringLiteral makes this a comparison of text; two plain character pointers would
            // be compared by address.
            if (c.name == QStringLiteral("banner.png") && slot.contains(x, y)) {
                continue;
            }
            const int value = level(image.pixel(x, y));
            bool inBox = false;
            for (size_t i = 0; i < c.boxes.size(); ++i) {
                if (c.boxes[i].contains(x, y)) {
                    inBox = true;
                    brightest[i] = std::max(brightest[i], value);
                    darkest[i] = std::min(darkest[i], value - background);
                }
            }
            // Outside the boxes no tolerance is given: even a faint smoothed edge of a letter
            // counts as text in the wrong place.
            if (!inBox) {
                ASSERT_EQ(value, background) << c.name << qPrintable(at(x, y));
            }
        }
    }
    // A box that lost its text would still match the background everywhere, so the near-white
    // level is asked of each box separately.
    for (size_t i = 0; i < c.boxes.size(); ++i) {
        EXPECT_GE(brightest[i], 0xF0) << c.name << " box " << i;
        if (c.shadow) {
            EXPECT_LE(darkest[i], -20) << c.name << " box " << i;
        }
    }
}

// The boxes include both corner pixels and are counted in the small picture: nameBox and labelBox
// in the banner, searchBox in both search pictures. The tests of the large pictures use them again
// with their coordinates doubled.
const QRect nameBox(QPoint(5, 4), QPoint(77, 16));
const QRect labelBox(QPoint(14, 32), QPoint(73, 48));
const QRect searchBox(QPoint(12, 6), QPoint(67, 21));

// For the pressed picture the area is columns 2 to 76 and rows 2 to 25, which leaves out the two
// pixels of sunken frame on each side. Its background column is 74, inside that frame.
INSTANTIATE_TEST_SUITE_P(
    All, PictureText,
    ::testing::Values(TextCase{"banner.png", 440, QRect(0, 0, 443, 83), {nameBox, labelBox}, false},
                      TextCase{"search.png", 75, QRect(0, 0, 79, 28), {searchBox}, true},
                      TextCase{"search-pressed.png", 74, QRect(2, 2, 75, 24), {searchBox}, true}),
    [](const auto& info) { return caseName(info.param.name); });

// PictureText only proves that no ink lies below the label's box. This proves that ink gets as far
// as the box's last row, so a label with its descender cut off fails.
TEST(Banner, LabelDescenderReachesRow48)
{
    const QImage image = load("banner.png");
    const int background = level(image.pixel(440, 48));
    bool ink = false;
    for (int x = labelBox.left(); x <= labelBox.right(); ++x) {
        ink = ink || level(image.pixel(x, 48)) > background + 20;
    }
    EXPECT_TRUE(ink);
}

// --- Status strip ------------------------------------------------------------------------------

TEST(Status, IsDarkGreyWithALighterLastRow)
{
    const QImage image = load("status.png");
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // level() gives -1 for a pixel that is not grey, so the lower bound turns away
            // coloured pixels too.
            const int value = level(image.pixel(x, y));
            ASSERT_GE(value, 0x65) << qPrintable(at(x, y));
            ASSERT_LE(value, 0x73) << qPrintable(at(x, y));
        }
    }
    // The whole pixel is compared here, which fixes its opacity along with its tone.
    for (int x = 0; x < image.width(); ++x) {
        ASSERT_EQ(image.pixel(x, 24), 0xFF6F6F6Fu) << x;
    }
}

// At the compact height the strip covers the banner's last rows; the two must read as one.
TEST(Status, MatchesTheBannerItCovers)
{
    const QImage banner = load("banner.png");
    const QImage status = load("status.png");
    // Row 0 of the strip is held against row 78 of the banner, the first of the five rows from 78
    // to 82. Column 200 is free of text there, and a difference of up to six levels is let pass.
    EXPECT_LE(std::abs(level(status.pixel(200, 0)) - level(banner.pixel(200, 78))), 6);
}

// --- Search pictures ---------------------------------------------------------------------------

bool outsideSearchBox(int x, int y)
{
    return !searchBox.contains(x, y);
}

TEST(Search, BackgroundMatchesTheBannerBeneathIt)
{
    const QImage banner = load("banner.png");
    const QImage search = load("search.png");
    // The picture lies on the banner at (352, 24).
    for (int y = 0; y < search.height(); ++y) {
        // The picture's 79 x 28 pixels fall on columns 352 to 430 and rows 24 to 51 of the banner,
        // to the right of the slot's last column, 344. So plain gradient lies beneath all of them.
        for (int x = 0; x < search.width(); ++x) {
            if (outsideSearchBox(x, y)) {
                const int diff = level(search.pixel(x, y)) - level(banner.pixel(352 + x, 24 + y));
                ASSERT_LE(std::abs(diff), 1) << qPrintable(at(x, y));
            }
        }
    }
}

TEST(Search, PressedBackgroundIsTwentyLevelsDarker)
{
    const QImage normal = load("search.png");
    const QImage pressed = load("search-pressed.png");
    // Rows 2 to 25 and columns 2 to 76 leave out the frame, which only the pressed picture has and
    // which would upset the difference.
    for (int y = 2; y < 26; ++y) {
        for (int x = 2; x < 77; ++x) {
            if (outsideSearchBox(x, y)) {
                // Normal less pressed, so a darker pressed picture gives a positive number. One
                // level either way is allowed.
                const int diff = level(normal.pixel(x, y)) - level(pressed.pixel(x, y));
                ASSERT_GE(diff, 19) << qPrintable(at(x, y));
                ASSERT_LE(diff, 21) << qPrintable(at(x, y));
            }
        }
    }
}

struct FramePixel {
    int x;
    int y;
    int level;
};

class PressedSearchCorner : public ::testing::TestWithParam<FramePixel> {};

// Dark and light edges meet diagonally at the top-right and bottom-left corners.
TEST_P(PressedSearchCorner, HasItsEdgeColour)
{
    const FramePixel c = GetParam();
    EXPECT_EQ(level(load("search-pressed.png").pixel(c.x, c.y)), c.level)
        << qPrintable(at(c.x, c.y));
}

// At the top right, black runs to column 77 in row 0 but only to column 76 in row 1, with the
// light edge beginning right behind it. At the bottom left the same step shows between (0, 26),
// still black, and (1, 26), already light.
INSTANTIATE_TEST_SUITE_P(
    Diagonals, PressedSearchCorner,
    ::testing::Values(FramePixel{0, 0, 0}, FramePixel{1, 1, 0}, FramePixel{77, 0, 0},
                      FramePixel{76, 1, 0}, FramePixel{78, 0, 0xD5}, FramePixel{77, 1, 0xD5},
                      FramePixel{0, 26, 0}, FramePixel{1, 25, 0}, FramePixel{0, 27, 0xEB},
                      FramePixel{1, 26, 0xEB}, FramePixel{78, 27, 0xCB}),
    [](const auto& info) {
        // The coordinates go into the name as in "X77Y0", since brackets and commas are not
        // allowed there.
        return "X" + std::to_string(info.param.x) + "Y" + std::to_string(info.param.y);
    });

TEST(Search, PressedHasASunkenFrame)
{
    const QImage image = load("search-pressed.png");
    // Stops at column 76 because the two rows differ from there on: (77, 0) is still black while
    // (77, 1) belongs to the light edge. PressedSearchCorner checks those pixels one by one.
    for (int x = 0; x <= 76; ++x) {
        EXPECT_EQ(level(image.pixel(x, 0)), 0) << x;
        EXPECT_EQ(level(image.pixel(x, 1)), 0) << x;
    }
    // Ends at row 25 for the same reason: in row 26 column 0 is black and column 1 light.
    for (int y = 0; y <= 25; ++y) {
        EXPECT_EQ(level(image.pixel(0, y)), 0) << y;
        EXPECT_EQ(level(image.pixel(1, y)), 0) << y;
    }
    for (int x = 2; x <= 76; ++x) {
        EXPECT_EQ(level(image.pixel(x, 26)), 0xEB) << x;
        EXPECT_EQ(level(image.pixel(x, 27)), 0xEB) << x;
    }
    // The right edge keeps a fixed distance above the background, following its gradient.
    const int lift = level(image.pixel(77, 2)) - level(image.pixel(74, 2));
    // The lift is measured once, in row 2, and then has to hold exactly in both edge columns of
    // each row down to 25. A right edge of one fixed colour would fail as soon as the background
    // changed.
    EXPECT_GT(lift, 100);
    for (int y = 2; y <= 25; ++y) {
        for (const int x : {77, 78}) {
            EXPECT_EQ(level(image.pixel(x, y)) - level(image.pixel(74, y)), lift)
                << qPrintable(at(x, y));
        }
    }
}

// --- Minimise and close ------------------------------------------------------------------------

enum class Mark { Bar, Cross };

struct ButtonCase {
    const char* name;
    std::array<int, 13> rows; // rows 1 to 13
    Mark mark;
};

class ButtonPicture : public ::testing::TestWithParam<ButtonCase> {};

// The bar is row 11 from column 3 to 11. The cross is the two diagonals of the 15 x 15 picture
// within the same columns, which keeps it to rows 3 to 11 as well; they meet at (7, 7).
bool onMark(Mark mark, int x, int y)
{
    if (mark == Mark::Bar) {
        return y == 11 && x >= 3 && x <= 11;
    }
    return x >= 3 && x <= 11 && (y == x || y == 14 - x);
}

TEST_P(ButtonPicture, EveryPixelIsFrameRowOrMark)
{
    const ButtonCase& c = GetParam();
    const QImage image = load(c.name);
    ASSERT_EQ(image.size(), QSize(15, 15));
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            // Stays 0, the black of the mark, unless one of the branches below finds the pixel to
            // be frame or fill.
            int expected = 0;
            if (x == 0 || y == 0 || x == 14 || y == 14) {
                expected = 0x33;
            } else if (!onMark(c.mark, x, y)) {
                // Row 0 is frame, so the fill of picture row y stands at index y - 1. The frame
                // test above keeps y between 1 and 13 here, within the array.
                expected = c.rows[static_cast<size_t>(y - 1)];
            }
            ASSERT_EQ(level(image.pixel(x, y)), expected) << c.name << qPrintable(at(x, y));
        }
    }
}

// Each pressed picture has the levels of its normal one in reverse order, so a button that was
// light at the top is light at the bottom once pressed. The mark keeps its place.
INSTANTIATE_TEST_SUITE_P(
    All, ButtonPicture,
    ::testing::Values(
        ButtonCase{"minimise.png",
                   {0xCC, 0xC2, 0xB7, 0xAD, 0xA2, 0x98, 0x8D, 0x83, 0x78, 0x6E, 0x63, 0x59, 0x59},
                   Mark::Bar},
        ButtonCase{"minimise-pressed.png",
                   {0x59, 0x59, 0x63, 0x6E, 0x78, 0x83, 0x8D, 0x98, 0xA2, 0xAD, 0xB7, 0xC2, 0xCC},
                   Mark::Bar},
        ButtonCase{"close.png",
                   {0xCC, 0xCC, 0xC0, 0xB5, 0xA9, 0x9E, 0x92, 0x87, 0x7B, 0x70, 0x65, 0x59, 0x59},
                   Mark::Cross},
        ButtonCase{"close-pressed.png",
                   {0x59, 0x59, 0x65, 0x70, 0x7B, 0x87, 0x92, 0x9E, 0xA9, 0xB5, 0xC0, 0xCC, 0xCC},
                   Mark::Cross}),
    [](const auto& info) { return caseName(info.param.name); });

// --- Open-file glyph strip ---------------------------------------------------------------------

constexpr QRgb olive = 0xFF7B7B00;

// Looks at the bottom-left pixel of each half, (0, 19) and (20, 19), and at the strip's two upper
// corners. The drawings have to keep off these places, as the colour of the bottom-left pixel is
// the one that gets masked.
TEST(OpenGlyphs, BackgroundIsTheBottomLeftOlive)
{
    const QImage image = load("open-glyphs.png");
    EXPECT_EQ(image.pixel(0, 19), olive);
    EXPECT_EQ(image.pixel(20, 19), olive);
    EXPECT_EQ(image.pixel(0, 0), olive);
    EXPECT_EQ(image.pixel(39, 0), olive);
}

struct GlyphCase {
    const char* what;
    // The glyph's 20 x 20 share of the strip; all of its pixels are visited.
    QRect half;
    // Outside this rectangle the half may show nothing but olive. It is counted in the strip's
    // coordinates, so the disabled glyph's begins at column 22.
    QRect drawing;
    QSet<QRgb> colours; // besides the olive background
};

class OpenGlyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(OpenGlyph, DrawsOnlyItsColoursInsideItsPlace)
{
    const GlyphCase& c = GetParam();
    const QImage image = load("open-glyphs.png");
    QSet<QRgb> seen;
    for (int y = c.half.top(); y <= c.half.bottom(); ++y) {
        for (int x = c.half.left(); x <= c.half.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == olive) {
                continue;
            }
            ASSERT_TRUE(c.drawing.contains(x, y)) << c.what << qPrintable(at(x, y));
            ASSERT_TRUE(c.colours.contains(pixel)) << c.what << qPrintable(at(x, y));
            seen.insert(pixel);
        }
    }
    // The loop has shown that no other colour occurs. Equality adds the reverse: each listed
    // colour must really have been used.
    EXPECT_EQ(seen, c.colours) << c.what;
}

// The disabled drawing may reach one pixel further right and down than the normal one: to column
// 39, which is 19 within its half, and to row 16.
INSTANTIATE_TEST_SUITE_P(Halves, OpenGlyph,
                         ::testing::Values(GlyphCase{"normal",
                                                     QRect(0, 0, 20, 20),
                                                     QRect(QPoint(2, 4), QPoint(18, 15)),
                                                     {0xFF000000, 0xFFFFFFFF, 0xFFFFFF00,
                                                      0xFFBDBDBD, 0xFF7B7B7B}},
                                           GlyphCase{"disabled",
                                                     QRect(20, 0, 20, 20),
                                                     QRect(QPoint(22, 4), QPoint(39, 16)),
                                                     {0xFF7B7B7B, 0xFFFFFFFF}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(OpenGlyphs, NormalFolderHasGreyBottomLeftCorner)
{
    const QImage image = load("open-glyphs.png");
    // This grey differs from the olive background in the blue part alone. Were the pixel olive, it
    // would be masked away with the background.
    EXPECT_EQ(image.pixel(2, 15), 0xFF7B7B7Bu);
}

// The button masks the colour of the bottom-left pixel; the folder itself must stay opaque.
TEST(OpenGlyphs, MaskingTheBottomLeftColourKeepsOnlyTheFolder)
{
    const QImage image = load("open-glyphs.png");
    // With MaskOutColor, pixels of the given colour become 0 in the mask and all others 1, so a 1
    // marks what stays visible.
    const QImage mask = image.createMaskFromColor(image.pixel(0, 19), Qt::MaskOutColor);
    int opaque = 0;
    // Only the left half is counted, so the disabled glyph adds nothing. More than 100 of its 400
    // pixels have to remain.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            opaque += mask.pixelIndex(x, y) == 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(mask.pixelIndex(0, 0), 0);
    EXPECT_EQ(mask.pixelIndex(10, 10), 1);
    EXPECT_GT(opaque, 100);
}

// --- Icon --------------------------------------------------------------------------------------

const QSet<QRgb> standardPalette{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

TEST(Icon, UsesOnlyTheStandardColoursOrFullTransparency)
{
    const QImage image = load("glossik.png");
    ASSERT_EQ(image.size(), QSize(32, 32));
    ASSERT_TRUE(image.hasAlphaChannel());
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The colour of a fully transparent pixel does not matter. Whatever passes this point
            // has to be fully opaque, so half-transparent edges fail.
            if (qAlpha(pixel) == 0) {
                continue;
            }
            ASSERT_EQ(qAlpha(pixel), 255) << qPrintable(at(x, y));
            ASSERT_TRUE(standardPalette.contains(pixel)) << qPrintable(at(x, y));
            ++opaque;
        }
    }
    // More than 512 of the 1024 pixels. Without this an icon that is almost wholly transparent
    // would pass the checks above.
    EXPECT_GT(opaque, 32 * 32 / 2);
}

TEST(Icon, IsTransparentAtTheCornersAndOpaqueInTheMiddle)
{
    const QImage image = load("glossik.png");
    for (const QPoint p : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)}) {
        EXPECT_EQ(qAlpha(image.pixel(p)), 0) << qPrintable(at(p.x(), p.y()));
    }
    for (const QPoint p : {QPoint(16, 16), QPoint(10, 10), QPoint(22, 12), QPoint(16, 28)}) {
        EXPECT_EQ(qAlpha(image.pixel(p)), 255) << qPrintable(at(p.x(), p.y()));
    }
}

// Cover (red, purple), pages (white, light grey), their shadow (grey), outlines (black) and the
// back cover's band (dark red) all show.
TEST(Icon, ShowsEveryPartOfTheBook)
{
    const QImage image = load("glossik.png");
    QSet<QRgb> seen;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A transparent pixel can carry a colour that nobody sees, so only opaque ones count
            // as showing it.
            if (qAlpha(image.pixel(x, y)) == 255) {
                seen.insert(image.pixel(x, y));
            }
        }
    }
    for (const QRgb colour : {0xFFFF0000u, 0xFF800080u, 0xFFFFFFFFu, 0xFFC0C0C0u, 0xFF808080u,
                              0xFF000000u, 0xFF800000u}) {
        EXPECT_TRUE(seen.contains(colour)) << std::hex << colour;
    }
    // The band runs along the bottom edge.
    EXPECT_EQ(image.pixel(16, 29), 0xFF800000u);
}

} // namespace

// --- Pictures at twice the size ----------------------------------------------------------------

namespace {

// Each pixel of `small` as a 2 x 2 block of `large`: how many pixels of the region differ.
int differencesFromDoubled(const QImage& small, const QImage& large, const QRect& region)
{
    int differences = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            // Dividing whole numbers drops the remainder, so columns 10 and 11 of the large
            // picture both look at column 5 of the small one. The region is therefore given in the
            // large picture's coordinates.
            differences += large.pixel(x, y) != small.pixel(x / 2, y / 2) ? 1 : 0;
        }
    }
    return differences;
}

struct LargeCase {
    const char* name;
    std::vector<QRect> textBoxes; // at 1x; empty for pictures drawn pixel by pixel
    std::vector<QRect> redrawn;   // at 1x: other places drawn afresh at the larger size
};

class LargePicture : public ::testing::TestWithParam<LargeCase> {};

std::string largeName(const char* name)
{
    std::string file(name);
    return file.substr(0, file.find('.')) + "@2x.png";
}

// Outside the text the large picture is the small one with every pixel doubled: the same greys,
// frames and pixel drawings, with their hard edges.
TEST_P(LargePicture, IsTheSmallOneDoubledOutsideTheText)
{
    const LargeCase& c = GetParam();
    const QImage small = load(c.name);
    const QImage large = load(largeName(c.name).c_str());
    ASSERT_FALSE(large.isNull()) << largeName(c.name);
    ASSERT_EQ(large.size(), small.size() * 2);
    for (int y = 0; y < large.height(); ++y) {
        for (int x = 0; x < large.width(); ++x) {
            // The boxes are in small-picture coordinates, hence the halving. An empty list
            // contains no pixel, so a picture without text or redrawn places is compared in full.
            const auto inside = [&](const std::vector<QRect>& boxes) {
                return std::any_of(boxes.begin(), boxes.end(),
                                   [&](const QRect& box) { return box.contains(x / 2, y / 2); });
            };
            if (!inside(c.textBoxes) && !inside(c.redrawn)) {
                ASSERT_EQ(large.pixel(x, y), small.pixel(x / 2, y / 2)) << qPrintable(at(x, y));
            }
        }
    }
}

// Inside each text box the letters are drawn at the larger size: many 2 x 2 blocks that hold
// ink are not one flat colour, and the letters are white and as bright as in the small picture.
class LargeLettering : public LargePicture {};

TEST_P(LargeLettering, DrawsTheTextAtTheLargerSize)
{
    const LargeCase& c = GetParam();
    // Without boxes the loop below would not run and the test would pass having checked nothing.
    ASSERT_FALSE(c.textBoxes.empty());
    const QImage small = load(c.name);
    const QImage large = load(largeName(c.name).c_str());
    ASSERT_EQ(large.size(), small.size() * 2);
    for (const QRect& box : c.textBoxes) {
        // Corner and size are both doubled: searchBox, 56 x 16 at (12, 6), becomes 112 x 32 at
        // (24, 12).
        const QRect region(box.topLeft() * 2, box.size() * 2);
        EXPECT_GT(differencesFromDoubled(small, large, region), 0);
        // One level, from the box's first pixel, serves the whole box. In nameBox the gradient
        // climbs about 37 levels over its 12 steps from row to row, which stays below the 40 that
        // count as ink.
        const int background = level(small.pixel(box.left(), box.top()));
        int inked = 0;
        int uneven = 0;
        int brightest = 0;
        // Goes by whole blocks. The region begins at an even coordinate and has an even size, so
        // its last row and column are odd, and stopping before them still takes in the last block.
        for (int y = region.top(); y < region.bottom(); y += 2) {
            for (int x = region.left(); x < region.right(); x += 2) {
                const std::array<QRgb, 4> block{large.pixel(x, y), large.pixel(x + 1, y),
                                                large.pixel(x, y + 1), large.pixel(x + 1, y + 1)};
                bool ink = false;
                for (const QRgb pixel : block) {
                    ink = ink || std::abs(level(pixel) - background) > 40;
                    brightest = std::max(brightest, level(pixel));
                }
                if (ink) {
                    ++inked;
                    // A letter that was merely enlarged would give four equal pixels in every
                    // block and so no uneven one at all.
                    uneven += std::all_of(block.begin(), block.end(),
                                          [&](QRgb p) { return p == block[0]; })
                                  ? 0
                                  : 1;
                }
            }
        }
        // Shows that there is lettering to judge, and keeps the division below from having a zero
        // under it.
        ASSERT_GT(inked, 20) << c.name;
        EXPECT_GE(double(uneven) / inked, 0.2)
            << c.name << " box at " << qPrintable(at(box.x(), box.y()));
        EXPECT_GE(brightest, 0xF0) << c.name;
    }
}

// The slot keeps inside the search box's edge (see LargeBanner below).
const LargeCase largeBanner{"banner.png", {nameBox, labelBox}, {slot}};
// The last list is empty: nothing but the text may differ from the doubled picture. The named
// cases serve both LargePicture and LargeLettering, so the two judge the same boxes.
const LargeCase largeSearch{"search.png", {searchBox}, {}};
// The sunken frame's light and dark edges meet on a straight diagonal.
const LargeCase largeSearchPressed{
    "search-pressed.png", {searchBox}, {QRect(76, 0, 3, 2), QRect(0, 25, 2, 3)}};

INSTANTIATE_TEST_SUITE_P(
    All, LargePicture,
    ::testing::Values(largeBanner, largeSearch, largeSearchPressed, LargeCase{"status.png", {}, {}},
                      LargeCase{"minimise.png", {}, {}}, LargeCase{"minimise-pressed.png", {}, {}},
                      LargeCase{"close.png", {}, {}}, LargeCase{"close-pressed.png", {}, {}},
                      LargeCase{"open-glyphs.png", {}, {}}),
    [](const auto& info) { return caseName(info.param.name); });

// At in-between scales the large banner is filtered; a slot reaching the search box's edge
// bled a dark line beside the box at 1.5. Its slot keeps one 96-dpi pixel inside the box.
TEST(LargeBanner, SlotKeepsInsideTheSearchBox)
{
    const QImage large = load("banner@2x.png");
    const QRect box(slot.topLeft() * 2, slot.size() * 2);
    // The doubled slot is 498 x 54 at (192, 48). Taking two large pixels off each side, one small
    // pixel's worth, leaves 494 x 50 of dark colour.
    const QRect dark = box.adjusted(2, 2, -2, -2);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Column 880 is column 440 of the small banner, where PictureText reads the background
        // too. The ring round the dark part has to match it row by row.
        const QRgb background = large.pixel(880, y);
        for (int x = box.left(); x <= box.right(); ++x) {
            ASSERT_EQ(large.pixel(x, y), dark.contains(x, y) ? slotColour : background)
                << qPrintable(at(x, y));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WithText, LargeLettering,
                         ::testing::Values(largeBanner, largeSearch, largeSearchPressed),
                         [](const auto& info) { return caseName(info.param.name); });

class IconSize : public ::testing::TestWithParam<int> {};

// The sizes a desktop asks for, besides the 16-colour 32 x 32 drawing: transparent round the
// book, opaque in its middle, and showing the cover's red.
TEST_P(IconSize, IsTheBookAtItsSize)
{
    const int size = GetParam();
    const std::string name = "glossik-" + std::to_string(size) + ".png";
    const QImage image = load(name.c_str());
    ASSERT_EQ(image.size(), QSize(size, size)) << name;
    EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0) << name;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name;
    // The point moves with the size: (12, 8) in the icon of 16 pixels and (192, 128) in the one of
    // 256.
    EXPECT_EQ(qAlpha(image.pixel(size * 3 / 4, size / 2)), 255) << name;
    bool red = false;
    // Both loops also stop on the first red pixel, and only the left half is searched.
    for (int y = 0; y < size && !red; ++y) {
        for (int x = 0; x < size / 2 && !red; ++x) {
            const QRgb p = image.pixel(x, y);
            // At the small sizes the red and purple stripes blend.
            red = qAlpha(p) == 255 && qRed(p) > 150 && qGreen(p) < 60;
        }
    }
    EXPECT_TRUE(red) << name;
}

INSTANTIATE_TEST_SUITE_P(Hicolor, IconSize, ::testing::Values(16, 22, 24, 48, 64, 128, 256));

} // namespace

namespace {

// --- The 96-dpi pictures stay as they are --------------------------------------------------------

struct PinnedCase {
    const char* name;
    const char* sha256; // of the picture's pixels as 32-bit ARGB, row by row
};

class PinnedPicture : public ::testing::TestWithParam<PinnedCase> {};

// Drawing the larger pictures must not move a pixel of the ones the window shows at 96 dpi;
// a deliberate change to one of them updates its line here.
TEST_P(PinnedPicture, KeepsEveryPixel)
{
    const PinnedCase& c = GetParam();
    const QImage image = load(c.name);
    ASSERT_FALSE(image.isNull());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // load() has made the pixels four bytes wide, so a row is width * 4 bytes; adding row by row
    // leaves out whatever padding a scan line may have. The bytes are hashed as they lie in
    // memory, so the digests go with the machine's byte order.
    for (int y = 0; y < image.height(); ++y) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    image.width() * 4));
    }
    // toHex() writes lower-case letters, so the digests in the list have to be in lower case as
    // well.
    EXPECT_EQ(hash.result().toHex().toStdString(), c.sha256) << c.name;
}

// The @2x pictures and the icons of other sizes have no line here, so redrawing them does not
// touch this list.
INSTANTIATE_TEST_SUITE_P(
    All, PinnedPicture,
    ::testing::Values(
        PinnedCase{"banner.png",
                   "fb89e113d5993cd83ea1f822a12f25ebd98a5e57f22c8aaec4673344ae916233"},
        PinnedCase{"status.png",
                   "6417c2e386454f564bb2e27f87a7029408013b96308854709623b710644a98e5"},
        PinnedCase{"search.png",
                   "32cec47f327d2e4d53c134745740b457d9d1e86aa8ba6da6e820e939f3e9baf4"},
        PinnedCase{"search-pressed.png",
                   "8a1265c590e1c88cf35c27620416e7bb64ee5a14b8e74da63c28ea8f7a5d3657"},
        PinnedCase{"minimise.png",
                   "2d75e34dcc83889238adfab445029ba57ef8b203bbf6075c7d758efcafa9fe20"},
        PinnedCase{"minimise-pressed.png",
                   "64f92213ed47f86f0a6ae3cf809b083592a1e33f05969cfd605b75bca9da8999"},
        PinnedCase{"close.png", "bcccf1b9b5cc6cd7b5520dd06ec6acf2e530d461ec1b186168def83386346d98"},
        PinnedCase{"close-pressed.png",
                   "c16824037435df225e02543d87b51d71ef6963b1e1d3961f15bac5e7eb22ae20"},
        PinnedCase{"open-glyphs.png",
                   "a802e9d2d40c0e220d3741ee718e5bbdf68952fb7762aaf166598ab696f7d0bb"},
        PinnedCase{"glossik.png",
                   "4c1f015faf1c74dc13ba6dce4a838c3155ef698531a17fa69ee44c6aec71228e"}),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
