/*
 * Puts a bitmap or a metafile behind one interface, so that callers can measure and draw either
 * without asking which it is. The two factories return null for unusable input and otherwise set
 * the kind, the depth and, for metafiles, the box and its units. Width and Height turn that box
 * into pixels at 96 per inch, and DrawInto paints pixels or plays the records into a target image.
 */
#include "gpimage.h"

#include <QPainter>

#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/records.h"
#include "vectorholder.h"

namespace {

// Formats whose fourth byte carries no alpha count as 24 bits, and a format not named here counts
// as 32.
int BitsOfFormat(QImage::Format f)
{
    switch (f) {
    case QImage::Format_Mono: case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8: case QImage::Format_Grayscale8: case QImage::Format_Alpha8: return 8;
    case QImage::Format_RGB16: case QImage::Format_RGB555: case QImage::Format_RGB444: case QImage::Format_Grayscale16:
        return 16;
    case QImage::Format_RGB32: case QImage::Format_RGB888: case QImage::Format_BGR888: case QImage::Format_RGB666:
    case QImage::Format_RGBX8888:
        return 24;
    case QImage::Format_RGBX64: return 48;
    case QImage::Format_RGBA64: case QImage::Format_RGBA64_Premultiplied: return 64;
    default: return 32;
    }
}

} // namespace

std::unique_ptr<GpImage> GpImage::FromImage(QImage image, int bits)
{
    if (image.isNull())
        return nullptr;
    std::unique_ptr<GpImage> g(new GpImage);
    // A depth of 0 asks for the one that follows from the pixel format; any other value is
    // recorded as given.
    g->m_bits = bits ? bits : BitsOfFormat(image.format());
    g->m_image = std::move(image);
    return g;
}

std::unique_ptr<GpImage> GpImage::FromMetafile(std::vector<uint8_t> bytes, const QRect& box, int unitsPerInch)
{
    fw::MetafileInfo info;
    if (bytes.empty() || !fw::ReadMetafileInfo(bytes, &info))
        return nullptr;
    std::unique_ptr<GpImage> g(new GpImage);
    g->m_kind = Kind::Metafile;
    g->m_bits = 32;
    g->m_enhanced = info.enhanced;
    // A missing or negative unit count falls back to 1440 per inch, the size of a twip.
    g->m_unitsPerInch = unitsPerInch > 0 ? unitsPerInch : 1440;
    if (info.enhanced) {
        g->m_box = info.frame;
    } else if (!fw::PlaceableHeader::Read(bytes) && !box.isEmpty()) {
        // A bare classic metafile gets its box as a placeable header, so every player sees it.
        fw::PlaceableHeader ph;
        ph.left = int16_t(box.left());
        ph.top = int16_t(box.top());
        ph.right = int16_t(box.left() + box.width());
        ph.bottom = int16_t(box.top() + box.height());
        ph.inch = uint16_t(g->m_unitsPerInch);
        fw::RecordBuffer head(fw::PlaceableHeader::kSize);
        ph.Write(head);
        // The header must stand before the records, and the whole block is kept with it, so
        // playing and measuring use the same box.
        bytes.insert(bytes.begin(), head.bytes().begin(), head.bytes().end());
        g->m_box = box;
    } else {
        g->m_box = info.bounds;
        if (info.unitsPerInch > 0)
            g->m_unitsPerInch = info.unitsPerInch;
    }
    g->m_metafile = std::move(bytes);
    return g;
}

int GpImage::Width() const
{
    if (m_kind == Kind::Bitmap)
        return m_image.width();
    // An enhanced frame is in hundredths of a millimetre, 2540 to the inch: 5080 gives 192 pixels.
    // A classic box 2880 wide at 1440 units also gives 192. The division truncates, so a tiny
    // picture can measure 0.
    return m_enhanced ? int(int64_t(m_box.width()) * 96 / 2540) : int(int64_t(m_box.width()) * 96 / m_unitsPerInch);
}

int GpImage::Height() const
{
    if (m_kind == Kind::Bitmap)
        return m_image.height();
    return m_enhanced ? int(int64_t(m_box.height()) * 96 / 2540) : int(int64_t(m_box.height()) * 96 / m_unitsPerInch);
}

void GpImage::DrawInto(QImage& target, const QRectF& dest, const QRectF& source) const
{
    if (m_kind == Kind::Bitmap) {
        const QRectF src = source.isNull() ? QRectF(m_image.rect()) : source;
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRect whole = dest.toRect();
        // Averaging needs whole-pixel rectangles and shrinking on both axes; fractional, growing
        // or mixed cases go to the painter's own smoothing below.
        if (QRectF(whole) == dest && src.toRect() == src && whole.width() > 0 && whole.height() > 0 &&
            whole.width() < src.width() && whole.height() < src.height()) {
            // Shrinking: average over the source's pixels rather than sample them.
            const QImage part = src == QRectF(m_image.rect()) ? m_image : m_image.copy(src.toRect());
            p.drawImage(whole.topLeft(), part.scaled(whole.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return;
        }
        p.drawImage(dest, m_image, src);
        return;
    }
    fw::PainterDC dc(&target);
    fw::PlayMetafile(dc, m_metafile, dest.toRect());
}
