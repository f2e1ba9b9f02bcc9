// Measures a screenshot of the window for tests/e2e/look_e2e.sh.
//
//   shot_check contrast IMAGE X Y W H MIN
//       The region's background is its most common colour; its text is the
//       pixel that contrasts most with it. Prints the contrast ratio (1 to
//       21) and succeeds when it is at least MIN.
//   shot_check blocks IMAGE X Y W H MIN
//       Of the 2 x 2 blocks (at even coordinates) in the region that hold
//       ink, i.e. a pixel far from the background, prints the share whose
//       four pixels are not all equal, and succeeds when it is at least MIN:
//       a picture blown up pixel by pixel has none.
//   shot_check pixel IMAGE X Y
//       Prints the pixel as #rrggbb.
//
// Coordinates are the screenshot's own pixels. Exit status: 0 the check
// holds, 1 it does not, 2 bad usage or an unreadable image.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb Background(const QImage& image, const QRect& region)
{
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

int Usage()
{
    std::fputs("usage: shot_check contrast|blocks IMAGE X Y W H MIN | pixel IMAGE X Y\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    const QByteArray command = argv[1];
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "shot_check: cannot read %s\n", argv[2]);
        return 2;
    }
    if (command == "pixel") {
        const QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
        if (!image.rect().contains(at))
            return 2;
        std::printf("%s\n", qPrintable(QColor(image.pixel(at)).name()));
        return 0;
    }
    if (argc != 8)
        return Usage();
    const QRect region(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                       std::atoi(argv[6]));
    const double minimum = std::atof(argv[7]);
    if (region.isEmpty() || !image.rect().contains(region)) {
        std::fprintf(stderr, "shot_check: region outside the %dx%d image\n", image.width(),
                     image.height());
        return 2;
    }
    const QRgb background = Background(image, region);
    if (command == "contrast") {
        double best = 1.0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                best = std::max(best, Contrast(image.pixel(x, y), background));
        std::printf("%.2f\n", best);
        return best >= minimum ? 0 : 1;
    }
    if (command == "blocks") {
        int inked = 0;
        int uneven = 0;
        const int left = region.left() + region.left() % 2;
        const int top = region.top() + region.top() % 2;
        for (int y = top; y + 1 <= region.bottom(); y += 2) {
            for (int x = left; x + 1 <= region.right(); x += 2) {
                const QRgb block[4] = {image.pixel(x, y), image.pixel(x + 1, y),
                                       image.pixel(x, y + 1), image.pixel(x + 1, y + 1)};
                bool ink = false;
                for (const QRgb pixel : block)
                    ink = ink || std::abs(qGray(pixel) - qGray(background)) > 40;
                if (!ink)
                    continue;
                ++inked;
                if (!std::all_of(block, block + 4, [&](QRgb p) { return p == block[0]; }))
                    ++uneven;
            }
        }
        const double share = inked ? double(uneven) / inked : 0.0;
        std::printf("%.2f of %d blocks\n", share, inked);
        return inked > 0 && share >= minimum ? 0 : 1;
    }
    return Usage();
}
