/*
 * Makes the form's font and loads its pictures from the resources under :/pictures. A missing
 * picture at normal size is replaced by a blank one that keeps its place in the layout; a missing
 * one at double size comes back as a null pixmap, which the caller can test for.
 */
#include "window/FormLook.h"

#include <QImage>

namespace glossik::ui {
namespace {

const QString kFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

} // namespace

QFont FormFont(int pixels)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixels);
    return font;
}

QPixmap Picture(const char* name, QSize size)
{
    QPixmap picture(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
    if (picture.isNull()) {
        picture = QPixmap(size);
        picture.fill(Qt::gray);
    }
    return picture;
}

QPixmap LargePicture(const QString& name)
{
    QPixmap picture(QStringLiteral(":/pictures/%1@2x.png").arg(name));
    picture.setDevicePixelRatio(2.0);
    return picture;
}

QPixmap OpenGlyph(int scale)
{
    const QString name = scale == 1 ? QStringLiteral(":/pictures/open-glyphs.png")
                                    : QStringLiteral(":/pictures/open-glyphs@2x.png");
    const QImage strip(name);
    if (strip.isNull()) {
        if (scale != 1)
            return {};
        QPixmap stand_in(20, 20);
        stand_in.fill(Qt::transparent);
        return stand_in;
    }
    // At scale 2 this cuts 40 by 40 pixels, which the ratio set below shows as 20 by 20. ARGB32
    // gives the pixels an alpha channel for the loop to clear.
    QImage glyph = strip.copy(0, 0, 20 * scale, 20 * scale).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (glyph.pixel(x, y) == transparent)
                glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
    QPixmap pixmap = QPixmap::fromImage(glyph);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace glossik::ui
