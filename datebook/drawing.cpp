/*
 * Draws one-pixel lines along the edges of a rectangle in palette colours, so that it looks raised
 * or sunken, and turns images into masked pixmaps. The two edge functions leave the painter's pen
 * changed, so a caller has to set its own pen again before it draws more.
 */
#include "datebook/drawing.h"

#include <QBitmap>
#include <QPainter>

namespace datebook {

void DrawEdge(QPainter& p, const QRect& r, const QPalette& pal, bool sunken, bool darkShadow)
{
    const QRect o = r.adjusted(0, 0, -1, -1);
    p.setPen(pal.color(sunken ? QPalette::Dark : QPalette::Light));
    p.drawLine(o.topLeft(), o.topRight());
    p.drawLine(o.topLeft(), o.bottomLeft());
    // This pair comes second, so the bottom-left and top-right corner pixels, which both pairs
    // touch, end in this colour.
    p.setPen(pal.color(sunken ? QPalette::Light : darkShadow ? QPalette::Shadow : QPalette::Dark));
    p.drawLine(o.bottomLeft(), o.bottomRight());
    p.drawLine(o.topRight(), o.bottomRight());
}

void BorderPaint(QPainter& p, const QRect& r, const QPalette& pal)
{
    const QRect o = r.adjusted(0, 0, -1, -1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(o.topLeft(), o.topRight());
    p.drawLine(o.topLeft(), o.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(o.bottomLeft(), o.bottomRight());
    p.drawLine(o.topRight(), o.bottomRight());
    const QRect i = o.adjusted(1, 1, -1, -1);
    p.setPen(Qt::black);
    p.drawLine(i.topLeft(), i.topRight());
    p.drawLine(i.topLeft(), i.bottomLeft());
    p.setPen(pal.color(QPalette::Midlight));
    p.drawLine(i.bottomLeft(), i.bottomRight());
    p.drawLine(i.topRight(), i.bottomRight());
}

QPixmap TransparentGlyph(const QImage& image)
{
    // A null image has no pixel (0, 0) to take the colour from.
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}

} // namespace datebook
