// The window's look under the desktop's settings: the speed buttons' edges
// and glyph, its own colours whatever palette the application has, and Qt's
// Japanese texts for the standard dialogs.

#include "WindowFixture.h"
#include "window/Colours.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTranslator>

namespace glossik::ui::test {
namespace {

class LookTest : public WindowFixture {
protected:
    // The client area as drawn now, one pixel a client pixel.
    QImage Client() const { return form_->ClientArea()->grab().toImage(); }
};

// --- Speed buttons -------------------------------------------------------------------------

enum class Look { Hovered, Pressed };

struct EdgeCase {
    const char* name;
    bool openButton; // Sb1, else Sb2
    Look look;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpeedButtonEdge : public LookTest, public ::testing::WithParamInterface<EdgeCase> {};

// The raised (hovered) or sunken (pressed) edge runs round the whole 20 x 20
// square: Sb2's right column is client column 127 and its bottom row 21.
TEST_P(SpeedButtonEdge, CoversTheWholeSquare)
{
    const EdgeCase& c = GetParam();
    TFZel& form = Open();
    SpeedButton* button = c.openButton ? form.Sb1 : form.Sb2;
    const QRect square = button->geometry();
    ASSERT_EQ(square.size(), QSize(20, 20));
    const QImage before = Client();

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(button, &enter);
    if (c.look == Look::Pressed)
        button->setDown(true);
    const QImage image = Client();
    button->setDown(false);

    const QColor light = button->palette().color(QPalette::Light);
    const QColor dark = button->palette().color(QPalette::Dark);
    const QRgb topLeft = (c.look == Look::Pressed ? dark : light).rgb();
    const QRgb bottomRight = (c.look == Look::Pressed ? light : dark).rgb();
    const int l = square.left(), t = square.top(), r = square.right(), b = square.bottom();
    // The open button's glyph is drawn over its edge where it is opaque: at
    // the flap's tip on the right column.
    const QImage strip =
        QImage(QStringLiteral(":/pictures/open-glyphs.png")).convertToFormat(QImage::Format_RGB32);
    const auto glyphCovers = [&](int x, int y) {
        if (!c.openButton)
            return false;
        const int gx = x - 85 - (c.look == Look::Pressed ? 1 : 0);
        const int gy = y - 1 - (c.look == Look::Pressed ? 1 : 0);
        return gx >= 0 && gx < 20 && gy >= 0 && gy < 20 &&
               strip.pixel(gx, gy) != strip.pixel(0, strip.height() - 1);
    };
    for (int i = 0; i < 20; ++i) {
        // Bottom and right are drawn last, so they own the top-right and bottom-left corners.
        if (!glyphCovers(l + i, b)) {
            EXPECT_EQ(image.pixel(l + i, b), bottomRight) << "bottom row, x " << l + i;
        }
        if (!glyphCovers(r, t + i)) {
            EXPECT_EQ(image.pixel(r, t + i), bottomRight) << "right column, y " << t + i;
        }
        if (l + i != r && !glyphCovers(l + i, t)) {
            EXPECT_EQ(image.pixel(l + i, t), topLeft) << "top row, x " << l + i;
        }
        if (t + i != b && !glyphCovers(l, t + i)) {
            EXPECT_EQ(image.pixel(l, t + i), topLeft) << "left column, y " << t + i;
        }
    }
    // Nothing outside the square changes.
    for (int x = l - 1; x <= r + 1; ++x) {
        EXPECT_EQ(image.pixel(x, b + 1), before.pixel(x, b + 1)) << x;
        if (t > 0) {
            EXPECT_EQ(image.pixel(x, t - 1), before.pixel(x, t - 1)) << x;
        }
    }
    for (int y = t; y <= b; ++y)
        EXPECT_EQ(image.pixel(r + 1, y), before.pixel(r + 1, y)) << y;
}

INSTANTIATE_TEST_SUITE_P(Buttons, SpeedButtonEdge,
                         ::testing::Values(EdgeCase{"OpenHovered", true, Look::Hovered},
                                           EdgeCase{"OpenPressed", true, Look::Pressed},
                                           EdgeCase{"ModeHovered", false, Look::Hovered},
                                           EdgeCase{"ModePressed", false, Look::Pressed}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder glyph lies with its top-left pixel at client (85, 1): all of it
// that falls on the button shows, the flap's tip at (103, 10) included.
TEST_F(LookTest, OpenButtonShowsTheWholeFolder)
{
    TFZel& form = Open();
    const QImage strip =
        QImage(QStringLiteral(":/pictures/open-glyphs.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(strip.isNull());
    const QRgb olive = strip.pixel(0, strip.height() - 1);
    const QImage image = Client();
    const QRect square = form.Sb1->geometry();
    int drawn = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QPoint at(85 + x, 1 + y);
            if (strip.pixel(x, y) == olive || !square.contains(at))
                continue;
            ASSERT_EQ(image.pixel(at), strip.pixel(x, y)) << at.x() << "," << at.y();
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(image.pixel(103, 10), qRgb(0, 0, 0)); // the flap's tip
    EXPECT_NE(image.pixel(104, 10), qRgb(0, 0, 0)); // beyond the button: the banner
}

// --- Colours -------------------------------------------------------------------------------

// Contrast of the pixel in `area` that stands out most from the area's
// top-left pixel, which is background in every area measured here.
double TextContrast(const QImage& image, QRect area)
{
    const QColor background = image.pixelColor(area.topLeft());
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
    return best;
}

struct PaletteCase {
    const char* name;
    QColor window, windowText, base, text, highlight, highlightedText;
};

void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThemedWindow : public LookTest, public ::testing::WithParamInterface<PaletteCase> {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        saved_ = QApplication::palette();
        const PaletteCase& c = GetParam();
        QPalette pal = saved_;
        pal.setColor(QPalette::Window, c.window);
        pal.setColor(QPalette::WindowText, c.windowText);
        pal.setColor(QPalette::Base, c.base);
        pal.setColor(QPalette::Text, c.text);
        pal.setColor(QPalette::Highlight, c.highlight);
        pal.setColor(QPalette::HighlightedText, c.highlightedText);
        pal.setColor(QPalette::ButtonText, c.windowText);
        QApplication::setPalette(pal);
    }
    void TearDown() override
    {
        LookTest::TearDown();
        QApplication::setPalette(saved_);
    }
    QPalette saved_;
};

// Typed text in the search box and every visible row of the grid, the
// selected one included, read against their background; the search box and
// the grid stay white.
TEST_P(ThemedWindow, SearchBoxAndGridRowsRead)
{
    QByteArray terms;
    for (int i = 1; i <= 9; ++i)
        terms += "word" + QByteArray::number(i) + " second_" + QByteArray::number(i) + "\r\n";
    WriteTerms(terms);
    TFZel& form = Open();
    Search(QStringLiteral("word"));
    ASSERT_EQ(form.height(), 280);
    QTest::qWait(20);
    const QImage image = Client();

    const QRect box = form.Edit1->geometry().adjusted(3, 3, -3, -3);
    EXPECT_EQ(image.pixel(box.topLeft()), qRgb(255, 255, 255));
    EXPECT_GE(TextContrast(image, box), kTextContrast) << "search box";
    for (int row = 0; row < 6; ++row) {
        // Inside the first cell of the row, clear of the grid lines.
        const QRect cell(form.Sgrid->x() + 3, form.Sgrid->y() + 3 + 25 * row, 210, 22);
        if (row > 0) {
            EXPECT_EQ(image.pixel(cell.topLeft()), qRgb(255, 255, 255)) << "row " << row;
        }
        // The first row is the selected one, in the highlight colours.
        EXPECT_GE(TextContrast(image, cell), row == 0 ? kHighlightedTextContrast : kTextContrast)
            << "row " << row;
    }
    // The status text stays white on the dark strip.
    EXPECT_EQ(form.Lb_ex->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form.Sb2->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ThemedWindow,
    ::testing::Values(PaletteCase{"Dark", QColor(0x42, 0x42, 0x45), Qt::white,
                                  QColor(0x3D, 0x3D, 0x3D), Qt::white, QColor(0x12, 0x60, 0x8A),
                                  Qt::white},
                      // A highlight as pale as the rows, with white text on it.
                      PaletteCase{"PaleHighlight", QColor(0xF0, 0xF0, 0xF0),
                                  QColor(0xC8, 0xC8, 0xC8), QColor(0xF4, 0xF4, 0xF4),
                                  QColor(0xD0, 0xD0, 0xD0), QColor(0xFA, 0xFA, 0xFA), Qt::white},
                      // A strong highlight whose text colour is nearly the same.
                      PaletteCase{"HighlightTextLikeHighlight", QColor(0xEF, 0xEF, 0xEF), Qt::black,
                                  Qt::white, Qt::black, QColor(0x30, 0x30, 0xC0),
                                  QColor(0x38, 0x38, 0xC8)},
                      // White on white everywhere, as a broken theme may leave it.
                      PaletteCase{"WhiteOnWhite", Qt::white, Qt::white, Qt::white, Qt::white,
                                  Qt::white, Qt::white}),
    [](const auto& info) { return std::string(info.param.name); });

struct HighlightCase {
    const char* name;
    QColor highlight, highlightedText;
    QColor expectHighlight, expectText;
};

void PrintTo(const HighlightCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadableHighlight : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(ReadableHighlight, KeepsThePlatformsWhenItReads)
{
    const HighlightCase& c = GetParam();
    QPalette pal;
    pal.setColor(QPalette::Highlight, c.highlight);
    pal.setColor(QPalette::HighlightedText, c.highlightedText);
    UseWindowColours(pal);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(pal.color(group, QPalette::Highlight), c.expectHighlight) << group;
        EXPECT_EQ(pal.color(group, QPalette::HighlightedText), c.expectText) << group;
        EXPECT_EQ(pal.color(group, QPalette::Base), QColor(Qt::white)) << group;
        EXPECT_EQ(pal.color(group, QPalette::Text), QColor(Qt::black)) << group;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableHighlight,
    ::testing::Values(HighlightCase{"Readable", QColor(0x30, 0x8C, 0xC6), Qt::white,
                                    QColor(0x30, 0x8C, 0xC6), Qt::white},
                      HighlightCase{"NearlyWhite", QColor(0xF8, 0xF8, 0xF8), Qt::black,
                                    kClassicHighlight, kClassicHighlightedText},
                      HighlightCase{"PaleTextOnLight", QColor(0xE0, 0x80, 0x00),
                                    QColor(0xF0, 0xE0, 0xC0), QColor(0xE0, 0x80, 0x00), Qt::black},
                      HighlightCase{"DarkTextOnDark", QColor(0x20, 0x20, 0x60),
                                    QColor(0x30, 0x30, 0x70), QColor(0x20, 0x20, 0x60), Qt::white}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Japanese standard dialogs -------------------------------------------------------------

TEST(JapaneseQtTexts, StandardButtonsAndTheOpenDialogSpeakJapanese)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              QStringLiteral("キャンセル"));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("開く"));
    QStringList buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル"))) << buttons.join(u',').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel"))) << buttons.join(u',').toStdString();
}

} // namespace
} // namespace glossik::ui::test

namespace glossik::ui::test {
namespace {

// Under qt6ct, whose application font is 12 points, the context menu came
// out too narrow and cut "最小化(&M)" and "閉じる(&Q)" short. It keeps the
// form's font whatever font the desktop sets, and is as wide as its captions.
TEST_F(LookTest, ContextMenuFitsItsCaptionsUnderTheDesktopsFont)
{
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    TFZel& form = Open();
    auto shown = CloseMenuSoon(form);
    QList<QPair<QString, int>> cut;
    QTimer::singleShot(100, &form, [&] {
        QMenu* menu = form.PopupMenu1;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString plain = QString(action->text()).remove(u'&');
            const int needed = QFontMetrics(menu->font()).horizontalAdvance(plain);
            if (menu->actionGeometry(action).width() < needed)
                cut << qMakePair(plain, needed);
        }
    });
    form.PopupAt(form.mapToGlobal(QPoint(40, 60)));
    QApplication::setFont(saved);
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " captions do not fit";
    EXPECT_EQ(form.PopupMenu1->font(), form.font());
}

} // namespace
} // namespace glossik::ui::test

namespace glossik::ui::test {
namespace {

// The window's frame: light and midlight along the top and left, shadow and
// dark along the bottom and right, then a ring of face colour, as the
// classic raised window panel draws them.
TEST_F(LookTest, FrameIsTheClassicRaisedPanel)
{
    TFZel& form = Open();
    const QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette pal = form.palette();
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    const int mid = image.height() / 2;
    const int centre = image.width() / 2;
    struct Ring {
        int inset;
        QPalette::ColorRole topLeft, bottomRight;
    };
    for (const Ring ring :
         {Ring{0, QPalette::Light, QPalette::Shadow}, Ring{1, QPalette::Midlight, QPalette::Dark},
          Ring{2, QPalette::Button, QPalette::Button}}) {
        const int i = ring.inset;
        EXPECT_EQ(image.pixel(i, mid), pal.color(ring.topLeft).rgb()) << "left " << i;
        EXPECT_EQ(image.pixel(centre, i), pal.color(ring.topLeft).rgb()) << "top " << i;
        EXPECT_EQ(image.pixel(r - i, mid), pal.color(ring.bottomRight).rgb()) << "right " << i;
        EXPECT_EQ(image.pixel(centre, b - i), pal.color(ring.bottomRight).rgb()) << "bottom " << i;
    }
    // The corners where the two sides meet belong to the bottom and right.
    EXPECT_EQ(image.pixel(r, 0), pal.color(QPalette::Shadow).rgb());
    EXPECT_EQ(image.pixel(0, b), pal.color(QPalette::Shadow).rgb());
}

TEST(JapaneseQtTexts, TheCopyCompiledInSpeaksJapaneseWithoutTheSystemsTranslations)
{
    // What the window loads where qt6-translations-l10n is not installed.
    QTranslator compiledIn;
    ASSERT_TRUE(compiledIn.load(QStringLiteral(":/translations/qtbase_ja.qm")));
    EXPECT_EQ(compiledIn.translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(compiledIn.translate("QFileDialog", "Open"), QStringLiteral("開く"));
}

} // namespace
} // namespace glossik::ui::test
