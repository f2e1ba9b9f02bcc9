// Draws every picture of the main window and the application icon, and writes them as PNG files
// into the folder named on the command line. The results are committed under resources/pictures
// and compiled into the program; scripts/make-pictures.sh rebuilds them after a change here.
//
// Everything is drawn pixel by pixel or from glyph outlines, so the output depends only on this
// file and the DejaVu Sans font file, not on the platform's text hinting.
//
// Each window picture is drawn a second time at twice the size, as NAME@2x.png, for screens of
// more than 96 dpi: the texts from their outlines at the larger size, the flat greys and the
// pixel drawings (buttons, folder) with each pixel doubled, which keeps their hard edges. The
// icon comes in the sizes desktops ask for: the 16-colour 32 x 32 drawing, and the others
// rendered from glossik.svg, which is installed as the scalable icon.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace {

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

struct Anchor {
    int row;
    int level;
};

// Grey level of every row, linear between the anchors; the first anchor is row 0 and the last
// is the picture's last row.
std::vector<int> rowLevels(std::span<const Anchor> anchors)
{
    std::vector<int> levels(static_cast<size_t>(anchors.back().row) + 1);
    for (size_t i = 0; i + 1 < anchors.size(); ++i) {
        const Anchor a = anchors[i];
        const Anchor b = anchors[i + 1];
        for (int row = a.row; row <= b.row; ++row) {
            const double t = double(row - a.row) / double(b.row - a.row);
            levels[static_cast<size_t>(row)] =
                static_cast<int>(std::lround(a.level + t * (b.level - a.level)));
        }
    }
    return levels;
}

// The banner's brushed-metal background: dark at the top edge, brightest at rows 19 to 26, then
// a slow fall with one faint lighter streak, and a lighter last row.
constexpr std::array bannerAnchors{
    Anchor{0, 0x44},  Anchor{1, 0x44},  Anchor{19, 0x7B}, Anchor{26, 0x7B}, Anchor{31, 0x74},
    Anchor{33, 0x74}, Anchor{35, 0x78}, Anchor{36, 0x78}, Anchor{40, 0x71}, Anchor{53, 0x71},
    Anchor{55, 0x6C}, Anchor{65, 0x6C}, Anchor{66, 0x69}, Anchor{74, 0x69}, Anchor{77, 0x66},
    Anchor{81, 0x66}, Anchor{82, 0x6F},
};

// Continues the tone of the banner's lower part so that banner and status bar read as one
// surface at the compact height.
constexpr std::array statusAnchors{
    Anchor{0, 0x6B},  Anchor{7, 0x6B},  Anchor{8, 0x68},  Anchor{18, 0x68},
    Anchor{19, 0x67}, Anchor{23, 0x67}, Anchor{24, 0x6F},
};

constexpr int bannerWidth = 443;
constexpr QRgb slotColour = 0xFF2E2D2D;
// The search picture lies on the banner at this place, so its background is the banner's.
constexpr int searchTop = 24;
constexpr int pressedDarkening = 20;

// Every row `scale` times, for the larger pictures.
std::vector<int> scaledRows(const std::vector<int>& levels, int scale)
{
    std::vector<int> rows;
    rows.reserve(levels.size() * static_cast<size_t>(scale));
    for (const int level : levels) {
        rows.insert(rows.end(), static_cast<size_t>(scale), level);
    }
    return rows;
}

QImage gradient(int width, const std::vector<int>& levels)
{
    QImage image(width, static_cast<int>(levels.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb colour = grey(levels[static_cast<size_t>(y)]);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + width, colour);
    }
    return image;
}

QFont textFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The outline of `text` scaled so that its ink is `inkHeight` pixels high, narrowed if it would
// otherwise be wider than `box`, and placed at the box's left edge: at its top (Qt::AlignTop),
// its bottom (Qt::AlignBottom) or centred. The box is in pixel-edge coordinates; the outline is
// kept a fraction of a pixel inside it so that anti-aliasing cannot spill over.
QPainterPath fitText(const QString& text, double inkHeight, QRectF box, Qt::Alignment align)
{
    constexpr double margin = 0.2;
    box.adjust(margin, margin, -margin, -margin);
    inkHeight -= 2 * margin;

    QPainterPath path;
    path.addText(0, 0, textFont(), text);
    const QRectF ink = path.boundingRect();
    const double sy = inkHeight / ink.height();
    const double sx = std::min(sy, box.width() / ink.width());
    double top = box.top() + (box.height() - inkHeight) / 2;
    if (align & Qt::AlignTop) {
        top = box.top();
    } else if (align & Qt::AlignBottom) {
        top = box.bottom() - inkHeight;
    }
    QTransform transform;
    transform.translate(box.left(), top);
    transform.scale(sx, sy);
    transform.translate(-ink.left(), -ink.top());
    return transform.map(path);
}

void fillText(QImage& image, const QPainterPath& path)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
}

// A box given in 96-dpi pixels, at `scale`.
QRectF scaled(QRectF box, int scale)
{
    return {box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale};
}

QImage banner(const std::vector<int>& levels, int scale = 1)
{
    QImage image = gradient(bannerWidth * scale, scaledRows(levels, scale));
    // The search box covers this slot exactly whenever the window shows. In the larger picture
    // the slot keeps one 96-dpi pixel inside the box all round: at in-between scales the picture
    // is filtered, and a slot reaching the box's edge would bleed a dark line beside it.
    const int inset = scale > 1 ? scale : 0;
    for (int y = 24 * scale + inset; y < 51 * scale - inset; ++y) {
        for (int x = 96 * scale + inset; x < 345 * scale - inset; ++x) {
            image.setPixel(x, y, slotColour);
        }
    }
    // The name fills the height of its box; the label's "g" reaches the box's bottom row.
    fillText(image, fitText(QStringLiteral("glossik"), 13 * scale,
                            scaled(QRectF(5, 4, 73, 13), scale), Qt::AlignTop));
    fillText(image, fitText(QStringLiteral("String :"), 17 * scale,
                            scaled(QRectF(14, 32, 60, 17), scale), Qt::AlignBottom));
    return image;
}

// The search word, white with a thin dark shadow on the left of each stroke, centred in
// x 12 to 67, y 6 to 21 (the shadow takes the box's first column).
void drawSearchWord(QImage& image, int scale)
{
    const QPainterPath word = fitText(QStringLiteral("Search"), 14 * scale,
                                      scaled(QRectF(13, 6, 55, 16), scale), Qt::AlignVCenter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(word.translated(-scale, 0), QColor(0x30, 0x30, 0x30));
    painter.fillPath(word, Qt::white);
}

constexpr int searchWidth = 79;
constexpr int searchHeight = 28;

QImage searchNormal(const std::vector<int>& bannerLevels, int scale = 1)
{
    const std::vector<int> levels(bannerLevels.begin() + searchTop,
                                  bannerLevels.begin() + searchTop + searchHeight);
    QImage image = gradient(searchWidth * scale, scaledRows(levels, scale));
    drawSearchWord(image, scale);
    return image;
}

// Darker, inside a 2-pixel sunken frame: dark along the top and left, light along the bottom
// and right, the two meeting diagonally at the top-right and bottom-left corners.
QImage searchPressed(const std::vector<int>& bannerLevels, int scale = 1)
{
    std::vector<int> levels(bannerLevels.begin() + searchTop,
                            bannerLevels.begin() + searchTop + searchHeight);
    for (int& level : levels) {
        level -= pressedDarkening;
    }
    levels = scaledRows(levels, scale);
    QImage image = gradient(searchWidth * scale, levels);
    const int w = searchWidth * scale;
    const int h = searchHeight * scale;
    const int edge = 2 * scale;
    // The right edge's light grey keeps the background's gradient: #D5D5D5 over #676767.
    constexpr int rightEdgeLift = 0xD5 - 0x67;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool top = y < edge && x + y < w - 1;
            const bool left = x < edge && x + y < h - 1;
            if (top || left) {
                image.setPixel(x, y, grey(0));
            } else if (x >= w - edge) {
                image.setPixel(x, y, grey(levels[static_cast<size_t>(y)] + rightEdgeLift));
            } else if (y >= h - edge || x < edge) {
                image.setPixel(x, y, grey(0xEB));
            }
        }
    }
    drawSearchWord(image, scale);
    return image;
}

// A pixel drawing at twice the size, every pixel a 2 x 2 block.
QImage doubled(const QImage& image)
{
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

enum class Mark { Bar, Cross };

constexpr std::array<int, 13> minimiseRows{0xCC, 0xC2, 0xB7, 0xAD, 0xA2, 0x98, 0x8D,
                                           0x83, 0x78, 0x6E, 0x63, 0x59, 0x59};
constexpr std::array<int, 13> closeRows{0xCC, 0xCC, 0xC0, 0xB5, 0xA9, 0x9E, 0x92,
                                        0x87, 0x7B, 0x70, 0x65, 0x59, 0x59};

// A 15 x 15 framed box, light at the top; the pressed picture has the rows the other way round.
QImage smallButton(const std::array<int, 13>& rows, bool pressed, Mark mark)
{
    QImage image(15, 15, QImage::Format_RGB32);
    image.fill(grey(0x33));
    for (int y = 1; y <= 13; ++y) {
        const size_t index = static_cast<size_t>(pressed ? 13 - y : y - 1);
        for (int x = 1; x <= 13; ++x) {
            image.setPixel(x, y, grey(rows[index]));
        }
    }
    if (mark == Mark::Bar) {
        for (int x = 3; x <= 11; ++x) {
            image.setPixel(x, 11, grey(0));
        }
    } else {
        for (int i = 3; i <= 11; ++i) {
            image.setPixel(i, i, grey(0));
            image.setPixel(14 - i, i, grey(0));
        }
    }
    return image;
}

// The open-folder glyph of the open-file button. 'K' black outline, 'G' grey corner, 'c' the
// white and yellow checkerboard of tab and back wall, 'd' the yellow and silver checkerboard of
// the front flap; '.' is the strip's olive background, which the button draws transparent.
constexpr std::array<std::string_view, 20> folder{
    "....................", "....................", "....................", "....................",
    "...KKKK.............", "..KccccKKKKKKK......", "..KccccccccccK......", "..KccccccccccK......",
    "..KccccccccccK......", "..KcccccKKKKKKKKKKK.", "..KccccKdddddddddK..", "..KcccKdddddddddK...",
    "..KccKdddddddddK....", "..KcKdddddddddK.....", "..KKdddddddddK......", "..GKKKKKKKKKK.......",
    "....................", "....................", "....................", "....................",
};

constexpr QRgb olive = 0xFF7B7B00;

// Left half: the folder; right half: the disabled state, the outline only, embossed as grey
// lines with white lines one pixel below and to the right.
QImage openGlyphs()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(olive);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool even = (x + y) % 2 == 0;
            switch (folder[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
            case 'K':
                image.setPixel(x, y, grey(0));
                break;
            case 'G':
                image.setPixel(x, y, grey(0x7B));
                break;
            case 'c':
                image.setPixel(x, y, even ? qRgb(0xFF, 0xFF, 0xFF) : qRgb(0xFF, 0xFF, 0x00));
                break;
            case 'd':
                image.setPixel(x, y, even ? qRgb(0xFF, 0xFF, 0x00) : qRgb(0xBD, 0xBD, 0xBD));
                break;
            default:
                break;
            }
        }
    }
    const auto outline = [](int x, int y) {
        const char c = folder[static_cast<size_t>(y)][static_cast<size_t>(x)];
        return c == 'K' || c == 'G';
    };
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (outline(x, y) && x + 21 < 40 && y + 1 < 20) {
                image.setPixel(x + 21, y + 1, grey(0xFF));
            }
        }
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (outline(x, y)) {
                image.setPixel(x + 20, y, grey(0x7B));
            }
        }
    }
    return image;
}

// The application icon, an open notebook: the cover standing up on the left with binding rings
// down its edge, the striped pages on the right in the cover's widening shadow, and the back
// cover along the bottom.
constexpr std::array<std::string_view, 32> icon{
    "................................", "........KKKKKKKKK...............",
    "........KprprprpK...............", "......GGKDprprprK...............",
    "........KprprprpK...............", "........KrprprprKKKKKKKKKKKKKKK.",
    ".......KrprprprKWWWWWWWWWWWWWWK.", ".....GGKDrprprpKSSSSSSSSSSSSSSK.",
    ".......KrprprprKWWWWWWWWWWWWWWK.", ".......KprprprpKSSSSSSSSSSSSSSK.",
    ".......KrprprprKWWWWWWWWWWWWWWK.", "....GGKDprprprKSSSSSSSSSSSSSSSK.",
    "......KprprprpKWWWWWWWWWWWWWWWK.", "......KrprprprKGSSSSSSSSSSSSSSK.",
    "......KprprprpKGGWWWWWWWWWWWWWK.", "....GGKDprprprKGGSSSSSSSSSSSSSK.",
    ".....KrprprprKGGGWWWWWWWWWWWWWK.", ".....KprprprpKGGGGSSSSSSSSSSSSK.",
    ".....KrprprprKGGGGGWWWWWWWWWWWK.", "...GGKDrprprpKGGGGGGSSSSSSSSSSK.",
    ".....KrprprprKGGGGGGGGWWWWWWWWK.", "....KrprprprKGGGGGGGGGSSSSSSSSK.",
    "....KprprprpKGGGGGGGGGGWWWWWWWK.", "..GGKDprprprKGGGGGGGGGGGGSSSSSK.",
    "....KprprprpKGGGGGGGGGGGGGGWWWK.", "....KrprprprKGGGGGGGGGGGGGGGGSK.",
    "...KrprprprKGGGGGGGGGGGGGGGGGGK.", "...KKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
    "...KDDDDDDDDDDDDDDDDDDDDDDDDDDK.", "...KDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    "...KKKKKKKKKKKKKKKKKKKKKKKKKKKK.", "................................",
};

// Index 0 is transparent; the others are the standard 16-colour palette, of which the icon
// uses only a few.
QImage appIcon()
{
    const QList<QRgb> palette{
        qRgba(0, 0, 0, 0), 0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080,
        0xFF800080,        0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
        0xFFFFFF00,        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    const auto indexOf = [&palette](QRgb colour) {
        return static_cast<uint>(palette.indexOf(colour));
    };
    QImage image(32, 32, QImage::Format_Indexed8);
    image.setColorTable(palette);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint index = 0;
            switch (icon[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
            case 'K':
                index = indexOf(0xFF000000);
                break;
            case 'r':
                index = indexOf(0xFFFF0000);
                break;
            case 'p':
                index = indexOf(0xFF800080);
                break;
            case 'W':
                index = indexOf(0xFFFFFFFF);
                break;
            case 'S':
                index = indexOf(0xFFC0C0C0);
                break;
            case 'G':
                index = indexOf(0xFF808080);
                break;
            case 'D':
                index = indexOf(0xFF800000);
                break;
            default:
                break;
            }
            image.setPixel(x, y, index);
        }
    }
    return image;
}

// The icon at `size` pixels from its scalable drawing, which the SVG image plugin renders.
QImage renderedIcon(const QString& svg, int size)
{
    QImageReader reader(svg, "svg");
    reader.setScaledSize(QSize(size, size));
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

bool save(const QImage& image, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "make-pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make-pictures OUTPUT-FOLDER ICON-SVG\n");
        return 2;
    }
    // Another face would move the text out of its boxes, so refuse rather than fall back.
    const QFontInfo info(textFont());
    if (info.family() != QStringLiteral("DejaVu Sans")) {
        std::fprintf(stderr, "make-pictures: font \"DejaVu Sans\" not found (got \"%s\")\n",
                     qPrintable(info.family()));
        return 1;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make-pictures: cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }

    const std::vector<int> bannerLevels = rowLevels(bannerAnchors);
    const QImage appIconImage = appIcon();
    bool ok = save(banner(bannerLevels), dir, QStringLiteral("banner.png"));
    ok &= save(gradient(bannerWidth, rowLevels(statusAnchors)), dir, QStringLiteral("status.png"));
    ok &= save(searchNormal(bannerLevels), dir, QStringLiteral("search.png"));
    ok &= save(searchPressed(bannerLevels), dir, QStringLiteral("search-pressed.png"));
    ok &= save(smallButton(minimiseRows, false, Mark::Bar), dir, QStringLiteral("minimise.png"));
    ok &= save(smallButton(minimiseRows, true, Mark::Bar), dir,
               QStringLiteral("minimise-pressed.png"));
    ok &= save(smallButton(closeRows, false, Mark::Cross), dir, QStringLiteral("close.png"));
    ok &= save(smallButton(closeRows, true, Mark::Cross), dir, QStringLiteral("close-pressed.png"));
    ok &= save(openGlyphs(), dir, QStringLiteral("open-glyphs.png"));
    ok &= save(appIconImage, dir, QStringLiteral("glossik.png"));

    ok &= save(banner(bannerLevels, 2), dir, QStringLiteral("banner@2x.png"));
    ok &= save(gradient(bannerWidth * 2, scaledRows(rowLevels(statusAnchors), 2)), dir,
               QStringLiteral("status@2x.png"));
    ok &= save(searchNormal(bannerLevels, 2), dir, QStringLiteral("search@2x.png"));
    ok &= save(searchPressed(bannerLevels, 2), dir, QStringLiteral("search-pressed@2x.png"));
    ok &= save(doubled(smallButton(minimiseRows, false, Mark::Bar)), dir,
               QStringLiteral("minimise@2x.png"));
    ok &= save(doubled(smallButton(minimiseRows, true, Mark::Bar)), dir,
               QStringLiteral("minimise-pressed@2x.png"));
    ok &= save(doubled(smallButton(closeRows, false, Mark::Cross)), dir,
               QStringLiteral("close@2x.png"));
    ok &= save(doubled(smallButton(closeRows, true, Mark::Cross)), dir,
               QStringLiteral("close-pressed@2x.png"));
    ok &= save(doubled(openGlyphs()), dir, QStringLiteral("open-glyphs@2x.png"));

    // The hicolor sizes besides 32, which keeps the 16-colour drawing.
    const QString svg = args.at(2);
    for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
        const QImage image = renderedIcon(svg, size);
        if (image.size() != QSize(size, size)) {
            std::fprintf(stderr, "make-pictures: cannot render %s at %d pixels\n", qPrintable(svg),
                         size);
            ok = false;
            continue;
        }
        ok &= save(image, dir, QStringLiteral("glossik-%1.png").arg(size));
    }

    // The icon also as a one-image .ico for platforms that want one; Qt's writer is a plugin.
    QImageWriter ico(dir.filePath(QStringLiteral("glossik.ico")), "ico");
    if (ico.canWrite()) {
        ok &= ico.write(appIconImage.convertToFormat(QImage::Format_ARGB32));
    }
    return ok ? 0 : 1;
}
