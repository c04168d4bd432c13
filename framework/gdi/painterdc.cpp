// Rendering of device contexts with a QPainter; exact raster operations on QImage targets.
#include "framework/gdi/dc.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw {

namespace {

// The six hatch tiles, one byte per row, leftmost pixel in the high bit.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00},   // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},   // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},   // forward diagonal, top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},   // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xff, 0x08, 0x08, 0x08},   // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},   // diagonal cross
};

QRgb Opaque(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// COLORREF-ordered value of a pixel, so raster arithmetic works on the same bits GDI sees.
uint32_t ToRef(QRgb p) { return uint32_t(qRed(p)) | (uint32_t(qGreen(p)) << 8) | (uint32_t(qBlue(p)) << 16); }
QRgb FromRef(uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Device pixels per screen pixel, for the lengths GDI keeps in pixels (hatch tiles, cosmetic dashes).
int PixelScale(double dpi) { return std::clamp(int(std::lround(dpi / 96.0)), 1, 16); }

} // namespace

PainterDC::PainterDC(QImage* image) : m_image(image)
{
    m_own = std::make_unique<QPainter>(image);
    m_painter = m_own.get();
    SetDeviceSize(image->width(), image->height());
    m_base = m_painter->worldTransform();
}

PainterDC::PainterDC(std::unique_ptr<QImage> owned, double dpi) : m_ownedImage(std::move(owned))
{
    m_image = m_ownedImage.get();
    m_own = std::make_unique<QPainter>(m_image);
    m_painter = m_own.get();
    SetDeviceSize(m_image->width(), m_image->height());
    SetDeviceResolution(dpi, dpi);
    m_base = m_painter->worldTransform();
}

PainterDC::PainterDC(QPainter* painter, QPaintDevice* device) : m_painter(painter)
{
    if (device) {
        if (device->devType() == QInternal::Image)
            m_image = static_cast<QImage*>(device);
        SetDeviceSize(device->width(), device->height());
        SetDeviceResolution(device->logicalDpiX(), device->logicalDpiY());
        if (device->devType() == QInternal::Printer
            || (device->devType() != QInternal::Widget && device->paintEngine() && device->paintEngine()->type() == QPaintEngine::Pdf))
            SetTechnology(DT_RASPRINTER);
    }
    m_base = painter->worldTransform();
    if (painter->hasClipping())
        m_outerClip = painter->clipRegion();
}

PainterDC::~PainterDC()
{
    Flush();
    if (m_own)
        m_own->end();
}

// ---- Raster operations on targets that cannot be read back ------------------------------------

namespace {
// Beyond this many pixels an operation goes out as it is rather than through a composition.
constexpr int64_t kMaxComposedPixels = int64_t(1) << 24;
constexpr uint32_t kAllBits = 0xFFFFFF;
} // namespace

std::optional<QRegion> PainterDC::EffectiveClip() const
{
    const auto& clip = GetState().clip;
    if (clip)
        return m_outerClip ? clip->intersected(*m_outerClip) : *clip;
    return m_outerClip;
}

bool PainterDC::BeginComposition(QRect& area)
{
    const int w = GetDeviceCaps(HORZRES), h = GetDeviceCaps(VERTRES);
    if (w > 0 && h > 0)
        area = area.intersected(QRect(0, 0, w, h));
    if (area.isEmpty())
        return false;
    const std::optional<QRegion> clip = EffectiveClip();
    if (m_composition && (!m_composition->rect.contains(area) || m_composition->clip != clip))
        FlushComposition();
    if (m_composition)
        return true;
    if (int64_t(area.width()) * area.height() > kMaxComposedPixels)
        return false;
    m_composition = std::make_unique<Composition>();
    m_composition->rect = area;
    m_composition->clip = clip;
    const size_t n = size_t(area.width()) * size_t(area.height());
    m_composition->keep.assign(n, kAllBits);
    m_composition->flip.assign(n, 0);
    return true;
}

void PainterDC::Compose(int x, int y, uint32_t g0, uint32_t g1)
{
    Composition& c = *m_composition;
    const size_t i = size_t(y - c.rect.top()) * size_t(c.rect.width()) + size_t(x - c.rect.left());
    // Bit by bit the operation is 0, 1, d or not d; applied to (d & keep) ^ flip it gives the
    // same form again.
    const uint32_t varies = (g0 ^ g1) & kAllBits;
    c.keep[i] &= varies;
    c.flip[i] = ((c.flip[i] & varies) ^ g0) & kAllBits;
}

void PainterDC::FlushComposition()
{
    if (!m_composition)
        return;
    const std::unique_ptr<Composition> c = std::move(m_composition);
    QImage out(c->rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const size_t i = size_t(y) * size_t(out.width()) + size_t(x);
            const uint32_t keep = c->keep[i], flip = c->flip[i];
            // What the page shows through stays out; the rest is judged over white paper.
            const uint32_t overWhite = (kAllBits & keep) ^ flip;
            row[x] = (keep == kAllBits && flip == 0) || (keep != 0 && overWhite == kAllBits) ? 0u
                     : keep == 0 ? FromRef(flip) : FromRef(overWhite);
        }
    }
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    if (c->clip)
        m_painter->setClipRegion(*c->clip);
    else
        m_painter->setClipping(false);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(c->rect.topLeft(), out);
    m_painter->restore();
}

void PainterDC::DevClipChanged()
{
    FlushText();   // gathered text keeps the clip it was drawn under
    ApplyClip();
}

void PainterDC::ApplyClip()
{
    const auto& clip = GetState().clip;
    m_painter->setWorldTransform(m_base);
    if (clip)
        m_painter->setClipRegion(m_outerClip ? clip->intersected(*m_outerClip) : *clip);
    else if (m_outerClip)
        m_painter->setClipRegion(*m_outerClip);
    else
        m_painter->setClipping(false);
}

QPen PainterDC::MakePen() const
{
    const State& s = GetState();
    const LogPen& lp = s.pen;
    const uint32_t kind = lp.Kind();
    if (kind == PS_NULL)
        return QPen(Qt::NoPen);
    const double w = PenDeviceWidth();
    QPen p(ToQColor(lp.color));
    p.setWidthF(w);
    p.setCosmetic(w == 0);
    if (w == 0) {
        // Square caps draw both end pixels; the context itself leaves out the last one.
        p.setCapStyle(Qt::SquareCap);
        p.setJoinStyle(Qt::MiterJoin);
    } else {
        const uint32_t cap = lp.style & PS_ENDCAP_MASK, join = lp.style & PS_JOIN_MASK;
        p.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
        p.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
        p.setMiterLimit(s.miterLimit);
    }
    // Dash lengths: one-pixel pens in screen pixels, geometric pens in pen widths. A pen that is
    // not geometric keeps its style up to a logical width of 1 (under a magnifying mapping its
    // dashes grow with it) and draws solid when wider, whatever its width on the device.
    QList<qreal> dash;
    const qreal k = PixelScale(DpiX());
    if (!lp.IsGeometric() && (lp.width <= 1 || lp.cosmetic)) {
        switch (kind) {
        case PS_DASH: dash = {18 * k, 6 * k}; break;
        case PS_DOT: dash = {3 * k, 3 * k}; break;
        case PS_DASHDOT: dash = {9 * k, 6 * k, 3 * k, 6 * k}; break;
        case PS_DASHDOTDOT: dash = {9 * k, 3 * k, 3 * k, 3 * k, 3 * k, 3 * k}; break;
        case PS_ALTERNATE: dash = {1, 1}; break;
        default: break;
        }
    } else if (lp.IsGeometric()) {
        switch (kind) {
        case PS_DASH: dash = {3, 1}; break;
        case PS_DOT: dash = {1, 1}; break;
        case PS_DASHDOT: dash = {3, 1, 1, 1}; break;
        case PS_DASHDOTDOT: dash = {3, 1, 1, 1, 1, 1}; break;
        default: break;
        }
    }
    if (kind == PS_USERSTYLE && !lp.userStyle.empty()) {
        const double unit = w == 0 ? 1.0 : std::max(1, lp.width);
        for (size_t i = 0; i < lp.userStyle.size() && i < 16; ++i)
            dash.append(std::max(0.01, lp.userStyle[i] / unit));
        if (dash.size() % 2)
            dash.append(dash.back());
    }
    if (!dash.isEmpty()) {
        if (w > 0 && p.capStyle() != Qt::FlatCap) {
            // Qt grows each dash by its caps; GDI's dashes keep their length only with flat caps.
            p.setCapStyle(Qt::FlatCap);
        }
        p.setDashPattern(dash);
    }
    return p;
}

QBrush PainterDC::MakeBrush(const LogBrush& b, bool) const
{
    const State& s = GetState();
    QImage tile;
    switch (b.style) {
    case BS_NULL:
        return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        if (b.hatch < HS_HORIZONTAL || b.hatch > HS_DIAGCROSS)
            return QBrush(ToQColor(b.color));
        const int k = PixelScale(DpiX());
        tile = QImage(8 * k, 8 * k, QImage::Format_ARGB32_Premultiplied);
        const QRgb on = Opaque(b.color), off = s.bkMode == OPAQUE ? Opaque(s.bkColor) : 0;
        for (int y = 0; y < 8 * k; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int x = 0; x < 8 * k; ++x)
                row[x] = (kHatches[b.hatch][y / k] & (0x80 >> (x / k))) ? on : off;
        }
        break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
        if (b.pattern.isNull())
            return QBrush(ToQColor(b.color));
        if (b.pattern.depth() == 1) {
            // One-bit tiles take the text colour for 0 and the background colour for 1.
            tile = QImage(b.pattern.size(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x)
                    tile.setPixel(x, y, b.pattern.pixelIndex(x, y) ? Opaque(s.bkColor) : Opaque(s.textColor));
        } else {
            tile = b.pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        break;
    default:
        return QBrush(ToQColor(b.color));
    }
    QBrush br(tile);
    br.setTransform(QTransform::fromTranslate(s.brushOrg.x(), s.brushOrg.y()));
    return br;
}

static QPainter::CompositionMode CompositionFor(int rop2)
{
    switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void PainterDC::RenderLayer(const QRect& bounds, const std::function<void(QPainter&)>& draw, int rop2)
{
    if (rop2 == R2_NOP)
        return;
    if (!m_image && rop2 != R2_COPYPEN) {
        // A target that cannot be read back: the figure's pixels join the composition.
        QRect area = bounds;
        if (BeginComposition(area)) {
            QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(0);
            {
                QPainter lp(&layer);
                lp.setRenderHint(QPainter::Antialiasing, false);
                lp.translate(-area.left(), -area.top());
                draw(lp);
            }
            for (int y = 0; y < area.height(); ++y) {
                const QRgb* l = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
                for (int x = 0; x < area.width(); ++x)
                    if (qAlpha(l[x]) >= 128) {
                        const uint32_t pen = ToRef(l[x]);
                        Compose(area.left() + x, area.top() + y, Rop2(pen, 0, rop2), Rop2(pen, kAllBits, rop2));
                    }
            }
            return;
        }
    }
    if (rop2 == R2_COPYPEN || !m_image) {
        Flush();
        m_painter->save();
        m_painter->setWorldTransform(m_base);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        if (rop2 != R2_COPYPEN)
            m_painter->setCompositionMode(CompositionFor(rop2));
        draw(*m_painter);
        m_painter->restore();
        return;
    }
    // Exact raster operation: draw the figure alone into a layer, then combine each covered pixel
    // with the image once, so a figure drawn twice with XOR restores the image bit for bit.
    QRect b = bounds.intersected(m_image->rect());
    if (const auto& clip = GetState().clip)
        b = b.intersected(clip->boundingRect());
    if (b.isEmpty())
        return;
    QImage layer(b.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, false);
        lp.translate(-b.left(), -b.top());
        draw(lp);
    }
    QImage dst = m_image->copy(b).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < b.height(); ++y) {
        const QRgb* l = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < b.width(); ++x)
            if (qAlpha(l[x]) >= 128)
                d[x] = FromRef(Rop2(ToRef(l[x]), ToRef(d[x]), rop2) & 0xFFFFFF);
    }
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(b.topLeft(), dst);
    m_painter->restore();
}

void PainterDC::DevShape(const QPainterPath& dev, bool fill, bool stroke)
{
    FlushText();   // the text gathered so far comes first
    const State& s = GetState();
    const QBrush brush = fill ? MakeBrush(s.brush, true) : QBrush(Qt::NoBrush);
    const QPen pen = stroke ? MakePen() : QPen(Qt::NoPen);
    if (brush.style() == Qt::NoBrush && pen.style() == Qt::NoPen)
        return;
    const bool styledGaps = pen.style() == Qt::CustomDashLine && s.bkMode == OPAQUE;
    const double pw = std::max(1.0, pen.widthF());
    const QRect bounds = dev.controlPointRect().adjusted(-pw - 2, -pw - 2, pw + 2, pw + 2).toAlignedRect();
    RenderLayer(bounds, [&](QPainter& p) {
        if (brush.style() != Qt::NoBrush)
            p.fillPath(dev, brush);
        if (pen.style() != Qt::NoPen) {
            if (styledGaps) {
                // An opaque background shows in the gaps of a styled pen.
                QPen bg(pen);
                bg.setStyle(Qt::SolidLine);
                bg.setColor(ToQColor(s.bkColor));
                p.strokePath(dev, bg);
            }
            p.strokePath(dev, pen);
        }
    }, s.rop2);
}

void PainterDC::DevFillRegion(const QRegion& dev, const LogBrush& brush, int rop2Override)
{
    FlushText();   // the text gathered so far comes first
    if (dev.isEmpty())
        return;
    const QBrush br = MakeBrush(brush, true);
    if (br.style() == Qt::NoBrush)
        return;
    QPainterPath path;
    path.addRegion(dev);
    RenderLayer(dev.boundingRect(), [&](QPainter& p) { p.fillPath(path, br); },
                rop2Override ? rop2Override : GetState().rop2);
}

namespace {

// The glyphs of one face gathered for one glyph run.
struct FaceGlyphs {
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

// Where the glyphs of text at one position per unit go, by face: the face's own glyph where it
// draws the character alone, else the glyphs that shaping the character alone gives (in other
// faces for the characters this one lacks). Positions are mapped by toLocal when given; left and
// right grow to the run's extent. Returns how many glyphs were added.
size_t CollectGlyphs(const QString& text, const std::vector<QPointF>& positions, const CachedFont& font,
                     const QTransform* toLocal, std::vector<FaceGlyphs>& faces, double* left, double* right)
{
    size_t added = 0;
    if (faces.empty())
        faces.resize(1);
    for (qsizetype i = 0; i < text.size() && size_t(i) < positions.size(); ++i) {
        if (text[i].isLowSurrogate())
            continue;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const QPointF at = toLocal ? toLocal->map(positions[size_t(i)]) : positions[size_t(i)];
        if (const uint32_t glyph = font.Glyph(c)) {
            faces[0].glyphs.append(glyph);
            faces[0].positions.append(at);
            ++added;
        } else {
            for (const CachedFont::Piece& piece : font.Pieces(c)) {
                if (faces.size() <= piece.face)
                    faces.resize(size_t(piece.face) + 1);
                faces[piece.face].glyphs.append(piece.glyph);
                faces[piece.face].positions.append(at + piece.offset);
                ++added;
            }
        }
        if (left && right) {
            *left = std::min(*left, at.x());
            *right = std::max(*right, at.x() + font.Advance(c));
        }
    }
    return added;
}

// One positioned glyph run per face: one text object each on a PDF page.
void DrawFaceRuns(QPainter& painter, const CachedFont& font, const std::vector<FaceGlyphs>& faces)
{
    const QFont& qfont = font.Font();
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(font.RawFont(int(f)));
        run.setGlyphIndexes(faces[f].glyphs);
        run.setPositions(faces[f].positions);
        run.setUnderline(qfont.underline());
        run.setStrikeOut(qfont.strikeOut());
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

// Text calls gathered into one glyph run per face are drawn once this many glyphs wait.
constexpr size_t kMaxPendingGlyphs = 1024;

} // namespace

struct PainterDC::PendingText {
    CachedFontPtr font;
    QColor color;
    QRectF clip;
    std::vector<FaceGlyphs> faces;
    size_t glyphs = 0;
};

void PainterDC::Flush()
{
    // At most one of the two waits: text gathering puts out a composition first, and an operation
    // that composes puts out the text first.
    FlushText();
    FlushComposition();
}

void PainterDC::FlushText()
{
    if (!m_text)
        return;
    const std::unique_ptr<PendingText> text = std::move(m_text);
    if (text->glyphs == 0)
        return;
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    if (!text->clip.isNull())
        m_painter->setClipRect(text->clip, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter->setPen(text->color);
    DrawFaceRuns(*m_painter, *text->font, text->faces);
    m_painter->restore();
}

QImage* PainterDC::TargetImage()
{
    Flush();
    return m_image;
}

void PainterDC::DevText(const QString& text, const std::vector<QPointF>& positions, const CachedFontPtr& fontPtr,
                        double angle, const QRectF& opaqueBox, const QRectF& clipBox)
{
    if (positions.empty() || text.isEmpty() || !fontPtr)
        return;
    const CachedFont& font = *fontPtr;
    const State& s = GetState();
    const QColor color = ToQColor(s.textColor);
    const QFont& qfont = font.Font();
    // Very large glyphs go through outlines: the painter's glyph cache would render each one whole
    // into memory even when only a corner shows.
    const bool asPath = qfont.pixelSize() > 256;
    // A face without a bold cut is thickened by Qt only in the glyphs its raster glyph cache
    // renders (below 64 pixels); larger glyphs and outlines get the same thickening here, as a
    // stroke of an em/24 around the outline. PDF output strikes such glyphs twice by itself.
    const bool raster = m_painter->paintEngine() && m_painter->paintEngine()->type() == QPaintEngine::Raster;
    const double devicePixels = qfont.pixelSize() * std::sqrt(std::abs(m_base.determinant()));
    const bool strokeBold = font.SyntheticBold() && (asPath || (raster && devicePixels >= 64));
    const bool outlines = asPath || strokeBold;
    const bool shapedWhole = positions.size() == 1 && text.size() > 1;

    // Plain glyphs at their positions join the text gathered before them.
    if (angle == 0 && opaqueBox.isEmpty() && !outlines && !shapedWhole && !qfont.underline() && !qfont.strikeOut()) {
        FlushComposition();
        if (m_text && (m_text->font != fontPtr || m_text->color != color || m_text->clip != clipBox))
            FlushText();
        if (!m_text) {
            m_text = std::make_unique<PendingText>();
            m_text->font = fontPtr;
            m_text->color = color;
            m_text->clip = clipBox;
        }
        m_text->glyphs += CollectGlyphs(text, positions, font, nullptr, m_text->faces, nullptr, nullptr);
        if (m_text->glyphs >= kMaxPendingGlyphs)
            FlushText();
        return;
    }

    Flush();
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    if (!clipBox.isNull())
        m_painter->setClipRect(clipBox, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (!opaqueBox.isEmpty())
        m_painter->fillRect(opaqueBox, ToQColor(s.bkColor));
    m_painter->setFont(qfont);
    m_painter->setPen(color);
    auto fillOutline = [&](QPainterPath path) {
        path.setFillRule(Qt::WindingFill);
        m_painter->setRenderHint(QPainter::Antialiasing, qfont.styleStrategy() != QFont::NoAntialias);
        m_painter->fillPath(path, color);
        if (strokeBold) {
            QPen pen(color, qfont.pixelSize() / 24.0);
            pen.setJoinStyle(Qt::RoundJoin);
            m_painter->strokePath(path, pen);
        }
    };
    // Rotated text is drawn in the run's own frame, turned about its first position.
    const QPointF origin = positions[0];
    QTransform toLocal;
    if (angle != 0) {
        m_painter->translate(origin);
        m_painter->rotate(-angle);
        toLocal = QTransform().translate(origin.x(), origin.y()).rotate(-angle).inverted();
    }

    if (shapedWhole) {
        // One position: the run is shaped as a whole.
        const QPointF at = angle != 0 ? QPointF(0, 0) : origin;
        if (outlines) {
            QPainterPath glyphs;
            glyphs.addText(at, qfont, text);
            fillOutline(glyphs);
        } else {
            m_painter->drawText(at, text);
        }
        m_painter->restore();
        return;
    }

    std::vector<FaceGlyphs> faces;
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    const size_t count = CollectGlyphs(text, positions, font, angle != 0 ? &toLocal : nullptr, faces, &left, &right);
    if (outlines) {
        QPainterPath glyphs;
        for (size_t f = 0; f < faces.size(); ++f) {
            const QRawFont& raw = font.RawFont(int(f));
            for (qsizetype k = 0; k < faces[f].glyphs.size(); ++k)
                glyphs.addPath(raw.pathForGlyph(faces[f].glyphs[k]).translated(faces[f].positions[k]));
        }
        // Underline and strike-out along the run, where a glyph run draws them.
        const QFontMetricsF fm(qfont);
        const double baseline = angle != 0 ? 0 : origin.y();
        if (count && qfont.underline())
            glyphs.addRect(QRectF(left, baseline + fm.underlinePos(), right - left, fm.lineWidth()));
        if (count && qfont.strikeOut())
            glyphs.addRect(QRectF(left, baseline - fm.strikeOutPos(), right - left, fm.lineWidth()));
        fillOutline(glyphs);
    } else {
        DrawFaceRuns(*m_painter, font, faces);
    }
    m_painter->restore();
}

void PainterDC::DevBlt(const QRect& dest, const QImage* scaledSrc, uint32_t rop)
{
    FlushText();   // the text gathered so far comes first
    const State& s = GetState();
    const uint32_t code = (rop >> 16) & 0xFF;
    const bool needP = ((code >> 4) & 0x0F) != (code & 0x0F);
    if (needP && s.brush.style == BS_NULL)
        return;
    if (!m_image) {
        // Plain copies go straight to the page; anything that reads the page below, or meets a
        // composition under way, is composed first.
        const bool plain = code == 0xCC || code == 0x00 || code == 0xFF || code == 0xF0;
        QRect area = dest;
        if (plain && !m_composition) {
            m_painter->save();
            m_painter->setWorldTransform(m_base);
            switch (code) {
            case 0xCC: if (scaledSrc) m_painter->drawImage(dest.topLeft(), *scaledSrc); break;
            case 0x00: m_painter->fillRect(dest, Qt::black); break;
            case 0xFF: m_painter->fillRect(dest, Qt::white); break;
            default: m_painter->fillRect(dest, MakeBrush(s.brush, true)); break;
            }
            m_painter->restore();
            return;
        }
        if (!BeginComposition(area)) {
            if (scaledSrc) {
                m_painter->save();
                m_painter->setWorldTransform(m_base);
                m_painter->drawImage(dest.topLeft(), *scaledSrc);
                m_painter->restore();
            }
            return;
        }
        QImage pat;
        if (needP) {
            pat = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            pat.fill(0xFF000000u);
            QPainter pp(&pat);
            pp.translate(-area.left(), -area.top());
            pp.fillRect(area, MakeBrush(s.brush, true));
        }
        const QPoint so = area.topLeft() - dest.topLeft();
        for (int y = 0; y < area.height(); ++y) {
            const QRgb* pr = needP ? reinterpret_cast<const QRgb*>(pat.constScanLine(y)) : nullptr;
            const QRgb* sr = scaledSrc && so.y() + y < scaledSrc->height()
                                 ? reinterpret_cast<const QRgb*>(scaledSrc->constScanLine(so.y() + y)) : nullptr;
            for (int x = 0; x < area.width(); ++x) {
                const uint32_t P = pr ? ToRef(pr[x]) : 0;
                const uint32_t S = sr && so.x() + x < scaledSrc->width() ? ToRef(sr[so.x() + x]) : 0;
                Compose(area.left() + x, area.top() + y, Rop3(P, S, 0, rop), Rop3(P, S, kAllBits, rop));
            }
        }
        return;
    }
    QRect b = dest.intersected(m_image->rect());
    if (s.clip)
        b = b.intersected(s.clip->boundingRect());
    if (b.isEmpty())
        return;
    if (code == 0x00 || code == 0xFF) {
        // Blackness and whiteness never read the page: a plain fill (under the painter's clip) gives
        // the same pixels as the per-pixel walk, without copying the area out and back.
        m_painter->save();
        m_painter->setWorldTransform(m_base);
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->fillRect(b, code == 0x00 ? Qt::black : Qt::white);
        m_painter->restore();
        return;
    }
    const QPoint offset = b.topLeft() - dest.topLeft();
    if (code == 0xCC && scaledSrc && scaledSrc->format() == QImage::Format_RGB32 &&
        scaledSrc->rect().contains(QRect(offset, b.size()))) {
        // A plain copy of opaque pixels never reads the page either: drawn as they are, without
        // the per-pixel walk (a full-screen copy per step of the slide show's transitions).
        m_painter->save();
        m_painter->setWorldTransform(m_base);
        m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        m_painter->drawImage(b.topLeft(), *scaledSrc, QRect(offset, b.size()));
        m_painter->restore();
        return;
    }
    QImage pat;
    if (needP) {
        pat = QImage(b.size(), QImage::Format_ARGB32_Premultiplied);
        pat.fill(0xFF000000u);
        QPainter pp(&pat);
        pp.translate(-b.left(), -b.top());
        pp.fillRect(b, MakeBrush(s.brush, true));
    }
    QImage dst = m_image->copy(b).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QPoint so = b.topLeft() - dest.topLeft();
    for (int y = 0; y < b.height(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const QRgb* pr = needP ? reinterpret_cast<const QRgb*>(pat.constScanLine(y)) : nullptr;
        const QRgb* sr = scaledSrc && so.y() + y < scaledSrc->height()
                             ? reinterpret_cast<const QRgb*>(scaledSrc->constScanLine(so.y() + y)) : nullptr;
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t P = pr ? ToRef(pr[x]) : 0;
            const uint32_t S = sr && so.x() + x < scaledSrc->width() ? ToRef(sr[so.x() + x]) : 0;
            d[x] = FromRef(Rop3(P, S, ToRef(d[x]), rop) & 0xFFFFFF);
        }
    }
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(b.topLeft(), dst);
    m_painter->restore();
}

void PainterDC::DevSetPixel(const QPoint& p, COLORREF c)
{
    Flush();
    if (m_image && !m_image->rect().contains(p))
        return;
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(p, QSize(1, 1)), ToQColor(c));
    m_painter->restore();
}

COLORREF PainterDC::DevGetPixel(const QPoint& p)
{
    FlushText();   // the text gathered so far comes first
    if (!m_image || !m_image->rect().contains(p))
        return CLR_INVALID;
    return ToRef(m_image->pixel(p));
}

void PainterDC::DevGpPath(const QPainterPath& dev, const QPen* pen, const QBrush* brush)
{
    Flush();
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    m_painter->setRenderHint(QPainter::Antialiasing, GetState().smoothing);
    if (brush)
        m_painter->fillPath(dev, *brush);
    if (pen)
        m_painter->strokePath(dev, *pen);
    m_painter->restore();
}

void PainterDC::DevGpImage(const QImage& img, const QRectF& dev, const QRectF& src, double opacity)
{
    Flush();
    m_painter->save();
    m_painter->setWorldTransform(m_base);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, GetState().smoothing);
    m_painter->setOpacity(std::clamp(opacity, 0.0, 1.0));
    m_painter->drawImage(dev, img, src);
    m_painter->restore();
}

// ---- Image and screen contexts ------------------------------------------------------------------

static std::unique_ptr<QImage> MakeImage(int w, int h, COLORREF fill)
{
    auto img = std::make_unique<QImage>(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    img->fill(Opaque(fill));
    return img;
}

ImageDC::ImageDC(int w, int h, COLORREF fill, double dpi) : PainterDC(MakeImage(w, h, fill), dpi) {}
ImageDC::~ImageDC() = default;
const QImage& ImageDC::image() const { return *const_cast<ImageDC*>(this)->TargetImage(); }

DC& ScreenDC()
{
    static DC dc;
    return dc;
}

} // namespace fw
