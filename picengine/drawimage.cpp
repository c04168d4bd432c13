// Drawing pictures into device contexts: the two DIB engines (stretched, cropped, mirrored, tiled,
// masked, clipped to an outline or to a drawing object's shape), the device-bitmap overload, the
// transparent-index drawing and the tiling routines. Every entry leaves the context's state as it
// found it: it draws between its own SaveDC and RestoreDC.
#include <cmath>
#include <cstring>

#include <QPainterPath>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "outlinerec.h"
#include "vectorholder.h"

namespace {

// A COLORREF holds red in its low byte, so this is full red plus full green with no blue.
constexpr fw::COLORREF kYellow = 0x0000FFFF;

// Escapes a PostScript driver knows, as metafile records carry them.
enum : int { kPostscriptIgnore = 38, kBeginPath = 4096, kClipToPath = 4097, kEndPath = 4098 };

// Paints the placeholder for a null image. The destination may run right to left or bottom to top,
// so the fill starts at the smaller corner and takes absolute extents: {30, 20, 10, 40} becomes a
// 20 × 20 rectangle at (10, 20), covering columns 10 to 29.
void FillYellow(fw::DC* dc, const tagRECT32* dest)
{
    if (!dc || !dest)
        return;
    const int l = std::min(dest->left, dest->right), t = std::min(dest->top, dest->bottom);
    dc->FillRect(QRect(l, t, std::abs(dest->Width()), std::abs(dest->Height())), fw::LogBrush::Solid(kYellow));
}

// Keeps the context's whole drawing state for the scope.
class SavedState {
public:
    // The context is used at once, so it must not be null. The destructor goes back to exactly
    // this level, which lets a function return early and still give back the clip, the modes and
    // the selected objects.
    explicit SavedState(fw::DC* dc) : m_dc(dc), m_level(dc->SaveDC()) {}
    ~SavedState() { m_dc->RestoreDC(m_level); }
    // A copy would restore the same level a second time.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    fw::DC* m_dc;
    int m_level;
};

// Appends each value to the head as four bytes, low byte first whatever the host's byte order: 20
// becomes 14 00 00 00. Going through uint32_t keeps the bit pattern of negative coordinates.
void Comment(fw::DC* dc, std::initializer_list<uint8_t> head, std::initializer_list<int32_t> values = {})
{
    std::vector<uint8_t> bytes(head);
    for (int32_t v : values) {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(u >> (8 * i)));
    }
    dc->GdiComment(bytes);
}
// Each XOR pass below is wrapped in this pair of comments; the fifth byte tells them apart, 0x06
// opening and 0x07 closing.
void XorBegins(fw::DC* dc) { Comment(dc, {'T', 'N', 'P', 'P', 0x06, 0x01}); }
void XorEnds(fw::DC* dc) { Comment(dc, {'T', 'N', 'P', 'P', 0x07, 0x01}); }

void Escape16(fw::DC* dc, int escape, uint16_t value)
{
    const uint8_t data[2] = {uint8_t(value), uint8_t(value >> 8)};
    dc->Escape(escape, data);
}

// The picture's destination and the part of the picture shown in it.
struct Placement {
    tagRECT32 dest;  // normalised, then mirrored as the caller's destination asks
    tagRECT32 src;   // image pixels from the top-left corner
    // Set by the callers after CalcDisplaySize, which orders the edges of dest and so loses the
    // direction the caller asked for.
    bool mirrorX = false, mirrorY = false;
};

tagRECT32 Normalise(const tagRECT32& r)
{
    return tagRECT32{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

} // namespace

namespace pic {

// The visible part of the destination and the matching part of the (cropped) picture; false when
// nothing is visible. A mirrored destination takes its clipped share from the other side of the
// picture, so the part that shows is the part that lies there.
bool CalcDisplaySize(tagRECT32& destOut, tagRECT32& src, const tagRECT32* clip, const tagRECT32& dest, const tagRECT32* crop,
                     int width, int height)
{
    // The shares below are measured on the ordered rectangle; the unordered dest is still needed
    // afterwards, to see which axis is mirrored.
    const tagRECT32 d = Normalise(dest);
    tagRECT32 window{0, 0, width, height};
    // Crop edges are hundred-thousandths of the picture's size. For 100 × 50 pixels, {10000,
    // 20000, 90000, 100000} gives columns 10 to 90 and rows 10 to 50. A null or empty crop means
    // the whole picture.
    if (crop && !crop->IsEmpty())
        window = tagRECT32{fw::MulDiv(width, crop->left, 100000), fw::MulDiv(height, crop->top, 100000),
                           fw::MulDiv(width, crop->right, 100000), fw::MulDiv(height, crop->bottom, 100000)};
    // Nothing is measured without a clip, so true comes back even for an empty destination or crop
    // window. That is why the callers test at.src and at.dest for emptiness as well.
    if (!clip) {
        destOut = d;
        src = window;
        return true;
    }
    const tagRECT32 c = Normalise(*clip);
    destOut = tagRECT32{std::max(d.left, c.left), std::max(d.top, c.top), std::min(d.right, c.right), std::min(d.bottom, c.bottom)};
    // Testing d too keeps a zero extent out of the divisions below.
    if (destOut.IsEmpty() || d.IsEmpty())
        return false;
    const double dw = d.Width(), dh = d.Height();
    // Edges of the visible part as shares of the destination: for 0 to 100 clipped to 0 to 50, fl
    // is 0 and fr is 0.5.
    double fl = (destOut.left - d.left) / dw, fr = (destOut.right - d.left) / dw;
    double ft = (destOut.top - d.top) / dh, fb = (destOut.bottom - d.top) / dh;
    // Subtracting from 1 reverses the order, so the two ends also change places and fl stays the
    // smaller. The shares 0 and 0.5 become 0.5 and 1, which picks source columns 50 to 100 of a
    // 100-pixel picture.
    if (dest.left > dest.right)
        std::tie(fl, fr) = std::pair(1 - fr, 1 - fl);
    if (dest.top > dest.bottom)
        std::tie(ft, fb) = std::pair(1 - fb, 1 - ft);
    const double cw = window.Width(), ch = window.Height();
    // Offsets are cut towards zero, so a sliver narrower than one source pixel gives an empty src:
    // one visible column of a 10-pixel picture stretched to 100 ends at trunc(10 × 0.01) = 0. The
    // callers then draw nothing.
    src = tagRECT32{window.left + int(std::trunc(cw * fl)), window.top + int(std::trunc(ch * ft)),
                    window.left + int(std::trunc(cw * fr)), window.top + int(std::trunc(ch * fb))};
    return true;
}

} // namespace pic

namespace {

// Both values run through RunEngine; Second is what lets Bézier outlines and auto-shape paths take
// effect.
enum class Engine { First, Second };

// One draw's inputs, borrowed from RunEngine's arguments and locals. The picture's bytes must stay
// locked for as long as a job is in use.
struct DrawJob {
    CImgFX& fx;
    fw::DC* dc;
    std::span<const uint8_t> dib;
    const pic::DibRef& ref;
    Placement at;
    const tagIMGEFFECT* effect;
    Engine engine;

    // The destination as the stretch takes it: negative extents mirror over the same pixels.
    int X() const { return at.mirrorX ? at.dest.right : at.dest.left; }
    int Y() const { return at.mirrorY ? at.dest.bottom : at.dest.top; }
    // For a mirrored dest of 20 to 220, X() is 220 and W() is −200: the start moves to the far
    // edge so that the negative width covers the same columns.
    int W() const { return at.mirrorX ? -at.dest.Width() : at.dest.Width(); }
    int H() const { return at.mirrorY ? -at.dest.Height() : at.dest.Height(); }
    bool Tile() const { return effect && effect->bTile; }

    // The bytes are a parameter because the masked draw sends two DIBs, the mask and then the
    // picture, to the same placement.
    void Stretch(std::span<const uint8_t> bytes, uint32_t rop)
    {
        fx.StretchImage(dc, X(), Y(), W(), H(), at.src.left, at.src.top, at.src.Width(), at.src.Height(), bytes, rop,
                        dc->IsPrinting());
    }
    // Tiled when the effect asks and a scale is set, else stretched once.
    void Picture(uint32_t rop)
    {
        // TileDIB answers 0 for a zero or non-finite scale, and just that falls through to the
        // single stretch. Any other outcome counts as done, even if no tile was drawn.
        if (Tile() && fx.TileDIB(dc, X(), Y(), W(), H(), at.src.left, at.src.top, at.src.Width(), at.src.Height(), dib, rop,
                                 effect->dTileScaleX, effect->dTileScaleY))
            return;
        Stretch(dib, rop);
    }
};

// The outline figures as a path bracket: polygons, or Bézier chains (start, groups of three, a
// line back to the start).
void OutlinePath(fw::DC* dc, const pic::Figures& f, bool polygons)
{
    if (polygons) {
        if (f.counts.size() == 1)
            dc->Polygon(f.points);
        else
            dc->PolyPolygon(f.points, f.counts);
        return;
    }
    size_t at = 0;
    for (int count : f.counts) {
        const QPoint* p = f.points.data() + at;
        at += size_t(count);
        dc->MoveTo(p[0].x(), p[0].y());
        // Whole groups of three after the start point: 7 points give (7 − 1) / 3 = 2 curves, while
        // 6 points give one curve and leave the last two points out. A count must be at least 1,
        // since p[0] is read.
        const size_t groups = size_t(count - 1) / 3;
        if (groups)
            dc->PolyBezierTo(std::span<const QPoint>(p + 1, groups * 3));
        dc->LineTo(p[0].x(), p[0].y());
    }
}

// Fills with whatever brush, pen, ROP and fill mode are selected. Both callers select a null pen
// first, so the edge is not stroked.
void FillOutline(fw::DC* dc, const pic::Figures& f)
{
    if (f.counts.size() == 1)
        dc->Polygon(f.points);
    else
        dc->PolyPolygon(f.points, f.counts);
}

// The picture twice with XOR around a black outline, marked for PostScript printers, which clip
// through the path escapes instead: the form a classic metafile can hold. The path is the outline
// as the engine reads it: polygons, or Bézier chains.
void MetafileOutline(DrawJob& job, const pic::Figures& f, bool polygons)
{
    // XOR twice restores what lies outside the outline, and the black fill between the passes
    // makes the inside come out as the picture. With paper 0F and picture 3C, the first pass gives
    // 33. Outside, 33 ^ 3C = 0F again; inside, black 00 ^ 3C = 3C.
    fw::DC* dc = job.dc;
    // X() + W() is the opposite edge in the caller's own direction, so a mirrored destination is
    // written down with its edges still reversed.
    Comment(dc, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, {job.X(), job.Y(), job.X() + job.W(), job.Y() + job.H()});
    Comment(dc, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    const fw::LogBrush oldBrush = dc->SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    const fw::LogPen oldPen = dc->SelectPen(fw::StockPen(fw::NULL_PEN));
    Escape16(dc, kPostscriptIgnore, 1);
    const int oldRop = dc->SetROP2(fw::R2_XORPEN);
    XorBegins(dc);
    job.Picture(fw::SRCINVERT);
    XorEnds(dc);
    Escape16(dc, kPostscriptIgnore, 0);

    Escape16(dc, kClipToPath, 0);
    dc->SelectPen(fw::StockPen(fw::WHITE_PEN));
    // With R2_NOP the polygon leaves no mark where it is played as ordinary drawing; it is here to
    // be gathered between the begin and end escapes.
    dc->SetROP2(fw::R2_NOP);
    dc->Escape(kBeginPath, {});
    OutlinePath(dc, f, polygons);
    uint8_t info[26] = {};
    info[2] = 1; // alternate fill
    info[3] = 1; // transparent background
    info[4] = 5; // null pen
    dc->Escape(kEndPath, info);
    Escape16(dc, kClipToPath, 2);
    dc->SelectPen(fw::StockPen(fw::NULL_PEN));

    Escape16(dc, kPostscriptIgnore, 1);
    // The fill has to replace what is there. In XOR mode black would change nothing, as x ^ 0 = x,
    // and the second pass would then wipe out the picture inside the outline too.
    dc->SetROP2(fw::R2_COPYPEN);
    Escape16(dc, kPostscriptIgnore, 0);
    dc->SelectBrush(fw::StockBrush(fw::BLACK_BRUSH));
    Escape16(dc, kPostscriptIgnore, 1);
    FillOutline(dc, f);
    Escape16(dc, kPostscriptIgnore, 0);

    dc->SetROP2(fw::R2_XORPEN);
    XorBegins(dc);
    job.Picture(fw::SRCINVERT);
    XorEnds(dc);
    Escape16(dc, kClipToPath, 1);
    dc->SetROP2(oldRop);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    Comment(dc, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
}

// Draws through a clip path instead of XOR passes, so the picture is copied once. The narrowed
// clip is still in force on return; the SavedState in RunEngine lifts it.
void ClipOutline(DrawJob& job, const pic::Figures& f, bool polygons)
{
    fw::DC* dc = job.dc;
    const fw::LogBrush oldBrush = dc->SelectBrush(fw::StockBrush(fw::BLACK_BRUSH));
    const fw::LogPen oldPen = dc->SelectPen(fw::StockPen(fw::BLACK_PEN));
    // Alternate filling makes a figure nested in another one a hole in the clip.
    const int oldFill = dc->SetPolyFillMode(fw::ALTERNATE);
    dc->BeginPath();
    OutlinePath(dc, f, polygons);
    dc->EndPath();
    // RGN_AND cuts the path out of the clip already set, so the picture cannot spill past the
    // caller's own limits.
    dc->SelectClipPath(fw::RGN_AND);
    job.Picture(fw::SRCCOPY);
    dc->AbortPath();
    dc->SetPolyFillMode(oldFill);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

// The drawing object's shape as a path; false when the shape gives no clip.
bool ShapePath(const tagDRAWSHAPE& shape, Engine engine, QPainterPath& path)
{
    if (shape.nKind == kShapeAuto) {
        if (engine != Engine::Second || !shape.pPath || !shape.pPath->nMarker)
            return false;
        // MakeOutline adds one figure per call, moves index past it and returns nonzero once the
        // path is used up. A path closed at its last point ends through the index test instead:
        // four points leave index at 4 after a call that returned 0.
        for (int index = 0; index < shape.pPath->Count();)
            if (CImgFX::MakeOutline(nullptr, path, index, &shape))
                break;
        return true;
    }
    // A kind added between these two values without a case of its own would be drawn by the
    // default branch, as a rounded rectangle.
    if (shape.nKind < kShapeRoundRect || shape.nKind > kShapeEllipse)
        return false;
    const tagSHAPEBOX* box = shape.Box();
    if (!box)
        return false;
    const QRectF r(box->x, box->y, box->width, box->height);
    switch (shape.nKind) {
    case kShapeEllipse:
        path.addEllipse(r);
        break;
    case kShapePie: case kShapeArc: {
        // Angles as the platform measures them: degrees clockwise on screen.
        const double start = shape.nKind == kShapePie ? shape.fPieStart : shape.fArcStart;
        const double sweep = shape.nKind == kShapePie ? shape.fPieSweep : shape.fArcSweep;
        // Starting at the centre and closing gives a wedge for pies and arcs alike. Qt counts
        // angles counter-clockwise, hence the minus signs: start 0 and sweep 90 run from three
        // o'clock down to six o'clock.
        path.moveTo(r.center());
        path.arcTo(r, -start, -sweep);
        path.closeSubpath();
        break;
    }
    default: { // rounded rectangle: four quarter arcs joined, then closed
        // The arc rectangles are full ellipses, twice the radius each way. The arcs run clockwise
        // from nine o'clock at the top-left corner (−180 to −270), then top-right, bottom-right
        // and bottom-left; arcTo draws the straight sides between them.
        const double w = 2.0 * shape.nRadiusX, h = 2.0 * shape.nRadiusY;
        path.arcMoveTo(QRectF(r.x(), r.y(), w, h), -180);
        path.arcTo(QRectF(r.x(), r.y(), w, h), -180, -90);
        path.arcTo(QRectF(shape.nRight - w, r.y(), w, h), -270, -90);
        path.arcTo(QRectF(shape.nRight - w, shape.nBottom - h, w, h), 0, -90);
        path.arcTo(QRectF(r.x(), shape.nBottom - h, w, h), -90, -90);
        path.closeSubpath();
        break;
    }
    }
    if (shape.bRotated) {
        const tagRECT32& fr = shape.rcFrame;
        const QPointF c((double(fr.left) + fr.right) / 2, (double(fr.top) + fr.bottom) / 2);
        // Qt applies the last call to the points first: move the frame's centre to the origin,
        // shear, rotate, move back. Rotation is clockwise on screen, so an angle of 90 is passed
        // as 270 and turns the shape a quarter counter-clockwise.
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(360 - shape.dAngle);
        t.shear(shape.dShearX, shape.dShearY);
        t.translate(-c.x(), -c.y());
        path = t.map(path);
    }
    return true;
}

// The anti-aliased branch: the picture inside the shape's path.
bool ShapeBranch(DrawJob& job, const tagDRAWSHAPE& shape)
{
    QPainterPath path;
    // Leaves before the context is touched, so RunEngine can still draw the picture the plain way.
    if (!ShapePath(shape, job.engine, path))
        return false;
    fw::DC* dc = job.dc;
    // The path clips inside the context's own clip.
    const QPolygon device = dc->LogicalToDevice().map(path).toFillPolygon().toPolygon();
    // Clip regions are in device units, which is why the path is mapped and flattened to whole
    // device points first.
    const fw::Region clip = fw::Region::Polygon(std::span<const QPoint>(device.constData(), size_t(device.size())), fw::WINDING);
    dc->ExtSelectClipRgn(&clip, fw::RGN_AND);
    QImage img = fw::DibToImage(job.dib);
    if (img.isNull())
        return true;
    if (job.Tile()) {
        dc->GpFillPath(path, QBrush(img));
        return true;
    }
    const tagRECT32& s = job.at.src;
    QRectF src(s.left, s.top, s.Width(), s.Height());
    if (job.at.mirrorX || job.at.mirrorY) {
        // The image itself is turned because the destination passed below has positive extents.
        // The source part moves with it: columns 0 to 30 of a 100-pixel picture are found at 70 to
        // 100 after mirroring.
        img = img.mirrored(job.at.mirrorX, job.at.mirrorY);
        if (job.at.mirrorX)
            src.moveLeft(img.width() - s.right);
        if (job.at.mirrorY)
            src.moveTop(img.height() - s.bottom);
    }
    const tagRECT32& d = job.at.dest;
    dc->GpDrawImage(img, QRectF(d.left, d.top, d.Width(), d.Height()), src);
    return true;
}

void RunEngine(CImgFX& fx, Engine engine, fw::DC* dc, std::span<const uint8_t> block, const tagRECT32* dest,
               const tagRECT32* clip, tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape)
{
    if (!dc || !dest)
        return;
    // A first word of 40 marks a DIB; any other block long enough is taken as a vector record. The
    // size test comes first so that the word is not read past the end.
    if (block.size() < 4 || fw::GetU32(block.data()) != 40) {
        if (block.size() >= sizeof(tagVECTORIMAGE)) {
            tagVECTORIMAGE v;
            // Copied out because the block's bytes need not be aligned for the structure.
            std::memcpy(&v, block.data(), sizeof v);
            fx.DrawVectorImage(dc, &v, dest, clip, draw);
        }
        return;
    }
    const auto ref = pic::DibRef::Of(block);
    if (!ref)
        return;
    const tagIMGEFFECT* effect = draw ? draw->pEffect : nullptr;
    Placement at;
    if (!pic::CalcDisplaySize(at.dest, at.src, clip, *dest, effect ? &effect->rcCrop : nullptr, ref->Width(), ref->Height()) ||
        at.src.IsEmpty() || at.dest.IsEmpty())
        return;
    at.mirrorX = dest->left > dest->right;
    at.mirrorY = dest->top > dest->bottom;
    SavedState saved(dc);
    const auto figures = effect ? pic::FiguresOf(effect->pOutline) : std::nullopt;
    // Held until the function ends, since maskRef and the spans passed on point into this memory.
    pic::Locked mask(draw ? draw->hMask : nullptr);
    const auto maskRef = mask.data() ? pic::DibRef::Of(mask.span()) : std::nullopt;
    dc->SetBkMode(fw::TRANSPARENT);
    dc->SetTextColor(0);
    const bool halftone = ref->Bits() == 1 || ref->Bits() == 4 || maskRef;
    const int oldStretch = dc->SetStretchBltMode(halftone ? fw::HALFTONE : fw::COLORONCOLOR);
    auto previous = fx.AttachPalette(dc);
    DrawJob job{fx, dc, block, *ref, at, effect, engine};
    const bool bezier = engine == Engine::Second && effect && (effect->dwFlags & kEffectBezier) &&
                        !(effect->dwFlags & kEffectStraightOutline);
    // A mask takes precedence over an outline, and an outline over a shape. OR with the mask turns
    // its white pixels white in the destination, and AND then leaves the picture there. Where the
    // mask is black, 50 | 00 = 50 stays 50 as long as the picture is white (FF) at that pixel.
    if (maskRef) {
        const bool tiled = job.Tile() && fx.TileMaskDIB(dc, job.X(), job.Y(), job.W(), job.H(), at.src.left, at.src.top,
                                                        at.src.Width(), at.src.Height(), block, mask.span(),
                                                        effect->dTileScaleX, effect->dTileScaleY);
        if (!tiled) {
            job.Stretch(mask.span(), fw::SRCPAINT);
            job.Stretch(block, fw::SRCAND);
        }
    } else if (figures && dynamic_cast<fw::WmfRecorder*>(dc)) {
        // Tested ahead of the path clip, because a recorder is a context too and would otherwise
        // go to ClipOutline.
        MetafileOutline(job, *figures, !bezier);
    } else if (figures) {
        ClipOutline(job, *figures, !bezier);
    } else if (!shape || !ShapeBranch(job, *shape)) {
        job.Picture(fw::SRCCOPY);
    }
    fx.DetachPalette(dc, std::move(previous));
    dc->SetStretchBltMode(oldStretch);
    if (halftone && engine == Engine::Second)
        dc->SetBrushOrg(0, 0);
}

} // namespace

void CImgFX::DrawImage(tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape)
{
    if (!draw)
        return;
    DrawImage(draw->pDC, draw->hImage, draw->prcDest, draw->prcClip, draw, shape);
}

void CImgFX::DrawImage(fw::DC* dc, HGLOBALMEM image, const tagRECT32* dest, const tagRECT32* clip, tagDRAWIMAGE* draw,
                       const tagDRAWSHAPE* shape)
{
    if (!image) {
        FillYellow(dc, dest);
        return;
    }
    // The lock has to outlive RunEngine, which works directly on these bytes.
    pic::Locked lock(image);
    RunEngine(*this, Engine::First, dc, lock.span(), dest, clip, draw, shape);
}

void CImgFX::DrawImage(fw::DC* dc, std::span<const uint8_t> block, const tagRECT32* dest, const tagRECT32* clip,
                       tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape)
{
    RunEngine(*this, Engine::First, dc, block, dest, clip, draw, shape);
}

void CImgFX::DrawImageEx(tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape)
{
    if (!draw)
        return;
    if (!draw->hImage) {
        FillYellow(draw->pDC, draw->prcDest);
        return;
    }
    // An effect without the Bézier flag goes to the first engine, where auto-shape paths do not
    // clip. With no effect at all the second engine is used.
    if (draw->pEffect && !(draw->pEffect->dwFlags & kEffectBezier)) {
        DrawImage(draw, shape);
        return;
    }
    pic::Locked lock(draw->hImage);
    RunEngine(*this, Engine::Second, draw->pDC, lock.span(), draw->prcDest, draw->prcClip, draw, shape);
}

// Picks the second engine whatever the effect's flags say, unlike the overload that takes just the
// draw record.
void CImgFX::DrawImageEx(fw::DC* dc, std::span<const uint8_t> block, const tagRECT32* dest, const tagRECT32* clip,
                         tagDRAWIMAGE* draw, const tagDRAWSHAPE* shape)
{
    RunEngine(*this, Engine::Second, dc, block, dest, clip, draw, shape);
}

// ---- Device bitmaps ----

void CImgFX::DrawImage(fw::DC* dc, const QImage& bitmap, const tagRECT32* dest, const tagRECT32* clip, tagDRAWIMAGE* draw)
{
    if (!dc || !dest)
        return;
    if (bitmap.isNull()) {
        FillYellow(dc, dest);
        return;
    }
    const tagIMGEFFECT* effect = draw ? draw->pEffect : nullptr;
    Placement at;
    if (!pic::CalcDisplaySize(at.dest, at.src, clip, *dest, effect ? &effect->rcCrop : nullptr, bitmap.width(), bitmap.height()) ||
        at.src.IsEmpty() || at.dest.IsEmpty())
        return;
    at.mirrorX = dest->left > dest->right;
    at.mirrorY = dest->top > dest->bottom;
    const int x = at.mirrorX ? at.dest.right : at.dest.left, y = at.mirrorY ? at.dest.bottom : at.dest.top;
    const int w = at.mirrorX ? -at.dest.Width() : at.dest.Width(), h = at.mirrorY ? -at.dest.Height() : at.dest.Height();
    const QImage* mask = draw && draw->pMaskBitmap && !draw->pMaskBitmap->isNull() ? draw->pMaskBitmap : nullptr;
    const bool semi = effect && effect->bSemiTransparent;
    const auto figures = effect ? pic::FiguresOf(effect->pOutline) : std::nullopt;
    SavedState saved(dc);
    dc->SetStretchBltMode(fw::HALFTONE);
    dc->SetTextColor(0);
    dc->SetBkColor(0xFFFFFF);
    auto previous = AttachPalette(dc);
    auto blt = [&](const QImage& img, uint32_t rop) {
        dc->StretchBlt(x, y, w, h, img, at.src.left, at.src.top, at.src.Width(), at.src.Height(), rop);
    };
    if (mask) {
        std::vector<uint8_t> marker{0xFF, 0xFF, 0xFF, 0xFF};
        // Here the rectangle is left, top, width and height and sits before the two closing bytes;
        // MetafileOutline writes two opposite corners after them. Both forms are 22 bytes long.
        for (int32_t v : {at.dest.left, at.dest.top, at.dest.Width(), at.dest.Height()})
            for (int i = 0; i < 4; ++i)
                marker.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        marker.insert(marker.end(), {0x00, 0x00});
        dc->GdiComment(marker);
        blt(*mask, fw::SRCPAINT);
        blt(bitmap, fw::SRCAND);
    } else if (figures || semi) {
        Comment(dc, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
        XorBegins(dc);
        blt(bitmap, fw::SRCINVERT);
        XorEnds(dc);
        const fw::LogPen oldPen = dc->SelectPen(fw::StockPen(fw::NULL_PEN));
        fw::LogBrush oldBrush;
        int oldRop = dc->GetROP2();
        if (semi) {
            QImage screen(8, 8, QImage::Format_Mono);
            screen.setColorCount(2);
            screen.setColor(0, qRgb(0, 0, 0));
            screen.setColor(1, qRgb(255, 255, 255));
            // Builds a checkerboard: even rows start white, odd rows black, and four of the eight
            // pixels in a row are black.
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 8; ++col)
                    screen.setPixel(col, row, ((row & 1 ? 0x55 : 0xAA) >> (7 - col)) & 1);
            oldBrush = dc->SelectBrush(fw::LogBrush::Pattern(screen));
            // AND with the pattern blackens half the pixels and keeps the others. After the second
            // XOR the black ones show the picture and the rest the old background, which gives the
            // half-transparent look.
            oldRop = dc->SetROP2(fw::R2_MASKPEN);
        } else {
            oldBrush = dc->SelectBrush(fw::StockBrush(fw::BLACK_BRUSH));
        }
        const int oldFill = dc->SetPolyFillMode(fw::WINDING);
        if (figures) {
            FillOutline(dc, *figures);
        } else {
            const tagRECT32& d = at.dest;
            // With a null pen the platform draws a rectangle one pixel short on the right and at
            // the bottom, so the far edges are pushed out by one: 20 to 220 is passed as 20 to 221
            // and fills up to column 219.
            dc->Rectangle(d.left, d.top, d.right + 1, d.bottom + 1);
        }
        dc->SetPolyFillMode(oldFill);
        dc->SetROP2(oldRop);
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
        XorBegins(dc);
        blt(bitmap, fw::SRCINVERT);
        XorEnds(dc);
        Comment(dc, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
    } else {
        blt(bitmap, fw::SRCCOPY);
    }
    DetachPalette(dc, std::move(previous));
    dc->SetBrushOrg(0, 0);
}

void CImgFX::DrawTransparentImage(fw::DC* dc, const tagRECT32* dest, HGLOBALMEM image, uint32_t index)
{
    if (!dc || !dest || !image)
        return;
    pic::Locked lock(image);
    const auto ref = pic::DibRef::Of(lock.span());
    if (!ref)
        return;
    const int w = ref->Width(), h = ref->Height();
    const int x = dest->left, y = dest->top, dw = dest->Width(), dh = dest->Height();
    SavedState saved(dc);
    // No transparent index, or a depth without palette indices, means an opaque draw.
    if (index == 0xFFFFFFFFu || ref->Bits() > 8) {
        StretchImage(dc, x, y, dw, dh, 0, 0, w, h, lock.span(), fw::SRCCOPY);
        return;
    }
    // The mask: white where a pixel holds the index, black elsewhere; 1-, 4- and 8-bit pictures.
    const int want = int(index & 0xFF);
    QImage mask(w, h, QImage::Format_Mono);
    if (mask.isNull()) {
        StretchImage(dc, x, y, dw, dh, 0, 0, w, h, lock.span(), fw::SRCCOPY);
        return;
    }
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = ref->RowFromTop(row);
        for (int col = 0; col < w; ++col)
            mask.setPixel(col, row, ref->Index(src, col) == want ? 1 : 0);
    }
    dc->SetStretchBltMode(fw::COLORONCOLOR);
    // AND keeps the background under white mask pixels and clears the rest; OR then adds the
    // picture. A transparent pixel goes 50 & FF = 50, 50 | 00 = 50; another goes 50 & 00 = 00, 00
    // | 3C = 3C.
    dc->StretchBlt(x, y, dw, dh, mask, 0, 0, w, h, fw::SRCAND);
    // The picture with that entry black, on a copy: the caller's colour table is never written.
    QImage img = fw::DibToImage(lock.span());
    // The transparent entry must be black, or the OR below would tint the background that was
    // kept.
    if (img.format() == QImage::Format_Indexed8 && want < ref->ColorCount() && want < img.colorCount())
        img.setColor(want, qRgb(0, 0, 0));
    dc->StretchBlt(x, y, dw, dh, img, 0, 0, w, h, fw::SRCPAINT);
}

// ---- Tiling ----

namespace {

// One axis of the tiling: the tiles' positions and widths in the destination and the source
// extent each shows (a cut tile shows the leading part of the source).
struct TileAxis {
    struct Tile {
        int pos, size, srcSize;
    };
    std::vector<Tile> tiles;
};

// For an extent of 250, a source of 100 and scale 1, the tiles are 100, 100 and 50 wide and show
// 100, 100 and 50 source pixels. With extent −250 from 255 they start at 155, 55 and 5, so the cut
// tile lies farthest from the origin.
TileAxis Tiles(int start, int extent, int srcExtent, double scale)
{
    TileAxis axis;
    const int size = std::max(1, int(std::trunc(srcExtent * scale)));
    const int total = std::abs(extent);
    const int64_t totalSource = fw::MulDiv(total, srcExtent, size);
    const int lead = extent < 0 ? start - total : start;
    for (int64_t at = 0, i = 0; at < total; at += size, ++i) {
        const int n = int(std::min<int64_t>(size, total - at));
        const int64_t shown = std::min<int64_t>(srcExtent, totalSource - i * srcExtent);
        // Mirrored tiles run from the origin corner backwards.
        const int pos = extent < 0 ? int(lead + total - at - n) : int(lead + at);
        // Rounding can leave a cut tile no source at all: 301 pixels at scale 3 over a source of
        // 100 give 100 source pixels in total, and the last 1-pixel tile would get 0. It shows one
        // pixel instead.
        axis.tiles.push_back({pos, n, int(std::max<int64_t>(shown, 1))});
    }
    return axis;
}

int Tile(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, std::span<const uint8_t> dib,
         std::span<const uint8_t> mask, uint32_t rop, double scaleX, double scaleY)
{
    // Zero is the answer that makes the callers stretch the picture once; the later exits return 1
    // and leave it at that.
    if (scaleX == 0 || scaleY == 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return 0;
    if (!dc || width == 0 || height == 0 || sw <= 0 || sh <= 0)
        return 1;
    const QImage img = fw::DibToImage(dib);
    const QImage maskImg = mask.empty() ? QImage() : fw::DibToImage(mask);
    if (img.isNull())
        return 1;
    // Far more tiles than pixels is a broken scale: nothing is drawn then.
    const double tileW = std::max(1.0, std::trunc(sw * std::abs(scaleX))), tileH = std::max(1.0, std::trunc(sh * std::abs(scaleY)));
    if (std::abs(double(width)) / tileW * std::abs(double(height)) / tileH > 4e6)
        return 1;
    const TileAxis across = Tiles(x, width, sw, std::abs(scaleX)), down = Tiles(y, height, sh, std::abs(scaleY));
    // Each tile starts at the same source corner. A last row cut to 20 of 50 source rows gets
    // bottom = 50 − 0 − 20 = 30, which selects the top 20 rows of the picture.
    for (const auto& r : down.tiles)
        for (const auto& c : across.tiles) {
            // Tiles holds left edges, so a mirrored tile at 155 with size 100 is drawn from 255
            // with width −100.
            const int tx = width < 0 ? c.pos + c.size : c.pos, tw = width < 0 ? -c.size : c.size;
            const int ty = height < 0 ? r.pos + r.size : r.pos, th = height < 0 ? -r.size : r.size;
            // StretchDIBits counts source rows from the bottom.
            const int bottom = img.height() - sy - r.srcSize;
            if (!maskImg.isNull()) {
                dc->StretchDIBits(tx, ty, tw, th, sx, bottom, c.srcSize, r.srcSize, maskImg, fw::SRCPAINT);
                dc->StretchDIBits(tx, ty, tw, th, sx, bottom, c.srcSize, r.srcSize, img, fw::SRCAND);
            } else {
                dc->StretchDIBits(tx, ty, tw, th, sx, bottom, c.srcSize, r.srcSize, img, rop);
            }
        }
    return 1;
}

} // namespace

int CImgFX::TileDIB(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                    std::span<const uint8_t> dib, uint32_t rop, double scaleX, double scaleY)
{
    return Tile(dc, x, y, width, height, sx, sy, sw, sh, dib, {}, rop, scaleX, scaleY);
}

int CImgFX::TileMaskDIB(fw::DC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                        std::span<const uint8_t> dib, std::span<const uint8_t> mask, double scaleX, double scaleY)
{
    // Without a mask there is nothing to combine, and 0 sends the caller to its stretch branch.
    if (mask.empty())
        return 0;
    return Tile(dc, x, y, width, height, sx, sy, sw, sh, dib, mask, fw::SRCAND, scaleX, scaleY);
}
