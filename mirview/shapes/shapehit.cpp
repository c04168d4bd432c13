// What an auto-shape offers the mouse: the XOR marks of its connection sites and the highlight
// of the site under the mouse, the selection fill and border the editing engine draws for it,
// and the hit test of its paths at the view's resolution and zoom.
#include "shapes/template.h"

#include <cmath>

#include "drawing/drawhelpers.h"
#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"

namespace {

constexpr uint32_t kDeviceMarkColour = 0xFFFF00; // cyan
constexpr uint32_t kPageMarkColour = 0xFF00FF;   // magenta
constexpr uint32_t kHoverColour = 0x00FFFF;      // yellow
constexpr int32_t kOneMillimetre = 57;           // MulDiv(1, 14400, 254) twips

// FrameToDeviceXY converts x and y in place, so the site is copied into locals and the shape's own
// point stays as it was.
QPoint SiteOnDevice(TCZelOp& op, const TCFrame& frame, const TPoint& p)
{
    int x = p.x, y = p.y;
    op.FrameToDeviceXY(&frame, x, y);
    return {x, y};
}

// An XOR frame: a second call with the same site, frame and tolerance takes it off again. The null
// brush leaves the pixels inside the square alone.
void DrawHighlight(fw::DC& dc, TCZelOp& op, const TCFrame& frame, const TPoint& site, int32_t tolerance)
{
    const int saved = dc.SaveDC();
    dc.SelectPen(fw::LogPen::Solid(kHoverColour, 2));
    dc.SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    dc.SetROP2(fw::R2_XORPEN);
    const int half = op.DocToDeviceX(tolerance) + 2;
    const QPoint d = SiteOnDevice(op, frame, site);
    dc.Rectangle(d.x() - half, d.y() - half, d.x() + half + 1, d.y() + half + 1);
    dc.RestoreDC(saved);
}

// A checker standing in for a selection pattern the resources do not hold.
QImage CheckerTile()
{
    // Pixel values here are indexes into the two-entry colour table, and (x + y) & 1 alternates
    // them along both rows and columns.
    QImage tile(8, 8, QImage::Format_Mono);
    tile.setColorCount(2);
    tile.setColor(0, qRgb(0, 0, 0));
    tile.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (x + y) & 1);
    return tile;
}

// Runs the drawing in device units (MM_TEXT, origins 0) with the rectangle's corners taken there.
template <typename F>
void InDeviceUnits(fw::DC& dc, const TRect& rect, F&& draw)
{
    QPoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    // The corners have to be converted while the caller's mapping mode is still in force; after
    // the switch to MM_TEXT it would be lost.
    if (dc.GetMapMode() != fw::MM_TEXT)
        dc.LPtoDP(corners);
    // RestoreDC also gives back the pen, brush and raster mode that draw selects, so the callbacks
    // restore nothing themselves.
    const int saved = dc.SaveDC();
    dc.SetMapMode(fw::MM_TEXT);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    draw(TRect{corners[0].x(), corners[0].y(), corners[1].x(), corners[1].y()});
    dc.RestoreDC(saved);
}

// Whether p lies within t of the segment ab. Bands that end square at the points would leave
// gaps on the outer side of every bend of a flattened curve; the distance closes them.
bool InBand(const TPoint& a, const TPoint& b, int32_t t, const TPoint& p)
{
    // Widened to double before subtracting, so points far apart cannot overflow int32_t.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    // u is the place of the nearest point along ab, clamped to the segment; a segment of no length
    // is measured from a. With a (0, 0), b (10, 0) and p (13, 4), 1.3 becomes 1 and the distance
    // is hypot(3, 4) = 5, a hit for t = 5.
    const double u = len2 == 0 ? 0 : std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
    return std::hypot(px - u * dx, py - u * dy) <= t;
}

// Whether p lies inside the polygon under the alternate rule (crossings of a ray to the right).
// Counted directly: a region of a damaged shape's far-flung points would be enormous.
bool InsidePolygon(const std::vector<TPoint>& poly, const TPoint& p)
{
    if (poly.size() < 3)
        return false;
    bool inside = false;
    const double px = p.x + 0.5, py = p.y + 0.5; // the pixel's centre
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // Only an edge with its ends on opposite sides of py counts, so yj - yi is never zero in
        // the division. In the square (0, 0) to (10, 10), the point (4, 4) has only the edge at x
        // = 10 to its right: one crossing, inside.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

} // namespace

// Draws the first four sites at most, straight in the coordinates of dc with no conversion through
// a frame. Being XOR, the same call again removes the marks.
void TCTemplate::DrawSiteMarks(fw::DC& dc) const
{
    const int rop = dc.SetROP2(fw::R2_XORPEN);
    const fw::LogBrush brush = dc.SelectBrush(fw::LogBrush::Solid(kDeviceMarkColour));
    const fw::LogPen pen = dc.SelectPen(fw::LogPen::Null());
    for (size_t i = 0; i < m_sitePoints.size() && i < 4; ++i) {
        const TPoint& s = m_sitePoints[i];
        dc.Rectangle(s.x - 3, s.y - 3, s.x + 4, s.y + 4);
    }
    dc.SelectPen(pen);
    dc.SelectBrush(brush);
    dc.SetROP2(rop);
}

// The counterpart for a page: sites go through the frame to device positions first. Returns 1 even
// when there is no site to draw.
int TCTemplate::DrawSiteMarksOnPage(fw::DC& dc, TCZelOp& op, TCFrame& frame) const
{
    const int rop = dc.SetROP2(fw::R2_XORPEN);
    const fw::LogBrush brush = dc.SelectBrush(fw::LogBrush::Solid(kPageMarkColour));
    const fw::LogPen pen = dc.SelectPen(fw::StockPen(fw::WHITE_PEN));
    for (size_t i = 0; i < m_sitePoints.size() && i < 4; ++i) {
        const QPoint d = SiteOnDevice(op, frame, m_sitePoints[i]);
        dc.Rectangle(d.x() - 3, d.y() - 3, d.x() + 4, d.y() + 4);
    }
    dc.SelectPen(pen);
    dc.SelectBrush(brush);
    dc.SetROP2(rop);
    return 1;
}

// The flag keeps a repeated call from XORing the marks away. It is shared with ShowMarks, so while
// either kind is up neither method draws the other.
int TCTemplate::ShowSiteMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (m_marksShown)
        return m_marksShown;
    const int r = DrawSiteMarksOnPage(dc, op, frame);
    m_marksShown = 1;
    return r;
}

int TCTemplate::ShowMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (m_marksShown)
        return m_marksShown;
    const int r = DrawMarks(dc, op, frame);
    m_marksShown = 1;
    return r;
}

// Erases by drawing again, which works only if the sites, the frame and the view are as they were
// when the marks were shown.
int TCTemplate::HideSiteMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (!m_marksShown)
        return 0;
    const int r = DrawSiteMarksOnPage(dc, op, frame);
    m_marksShown = 0;
    return r;
}

int TCTemplate::HideMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (!m_marksShown)
        return 0;
    const int r = DrawMarks(dc, op, frame);
    m_marksShown = 0;
    return r;
}

// Returns 1 while a site lies within the tolerance, otherwise 0. The old square is erased by
// redrawing it with the tolerance given now, so callers must keep that value steady from call to
// call.
int TCTemplate::HighlightSiteAt(fw::DC& dc, TCZelOp& op, TCFrame& frame, int32_t x, int32_t y, int32_t tolerance)
{
    const int i = FindSiteAt(x, y, tolerance);
    if (i >= 0) {
        // Drawing the site already highlighted once more would erase it.
        if (i != m_hoverSite) {
            // The remembered index may be past the end if the site list has become shorter since.
            if (m_hoverSite >= 0 && size_t(m_hoverSite) < m_sitePoints.size())
                DrawHighlight(dc, op, frame, m_sitePoints[size_t(m_hoverSite)], tolerance);
            DrawHighlight(dc, op, frame, m_sitePoints[size_t(i)], tolerance);
            m_hoverSite = i;
        }
        return 1;
    }
    if (m_hoverSite >= 0 && size_t(m_hoverSite) < m_sitePoints.size())
        DrawHighlight(dc, op, frame, m_sitePoints[size_t(m_hoverSite)], tolerance);
    m_hoverSite = -1;
    return 0;
}

// The pen has the colour of the brush, so the edge is filled like the inside; the caller's raster
// mode decides how both combine with the picture.
void TCTemplate::DrawSelectionFill(fw::DC& dc, const TRect& rect, int rop, uint32_t colour)
{
    InDeviceUnits(dc, rect, [&](const TRect& r) {
        dc.SetROP2(rop);
        dc.SelectPen(fw::LogPen::Solid(colour, 1));
        dc.SelectBrush(fw::LogBrush::Solid(colour));
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
    });
}

void TCTemplate::DrawSelectionBorder(fw::DC& dc, const TRect& rect, int kind)
{
    const unsigned id = kind == 0 ? 150 : kind == 1 ? 246 : 201;
    QImage tile = LoadResourceBitmap(id);
    if (tile.isNull())
        tile = CheckerTile();
    InDeviceUnits(dc, rect, [&](const TRect& r) {
        dc.SelectBrush(fw::LogBrush::Pattern(tile));
        dc.SelectPen(fw::LogPen::Null());
        dc.SetROP2(fw::R2_COPYPEN);
        const int32_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
        // Four strips lie around the rectangle and overlap at the corners. Copy mode makes the
        // overlap harmless, where XOR would cancel it.
        dc.Rectangle(l - 1, t - 1, rr + 3, t + 1);
        dc.Rectangle(rr, t - 1, rr + 2, b + 3);
        dc.Rectangle(l - 1, b, rr + 3, b + 2);
        dc.Rectangle(l - 1, t - 1, l + 1, b + 3);
    });
}

// ---- hit tests -------------------------------------------------------------------------------

int TCTemplate::HitTestShape(TCZelOp* op, const TPoint& point, int outlineOnly)
{
    if (!op)
        return 0;
    return HitTestShapeAt(op->DpiX(), op->DpiY(), op->Zoom(), point, outlineOnly);
}

// Returns 2 for a point inside the second path, 1 for one on the outline or in the third path, 0
// for a miss.
int TCTemplate::HitTestShapeAt(int32_t dpiX, int32_t dpiY, int32_t zoom, const TPoint& point, int outlineOnly)
{
    // Work on copies: the shape's own geometry and zoom stay as they are whatever the answer.
    ClosedFlagKeeper keepClosed(*this);
    // The members themselves are scaled below and put back at the end, so a return added in
    // between would leave the shape scaled.
    const TCShapePath outline = m_outline, second = m_second, third = m_third;
    const TRect frame = m_frameRect;
    const int32_t oldDpiX = m_dpiX, oldDpiY = m_dpiY, oldZoom = m_zoom, oldSet = m_zoomSet;
    SetZoom(dpiX, dpiY, zoom);
    // In pixels and independent of the zoom: at 96 dpi, 57 x 96 / 1440 = 3.8, rounded to 4.
    const int32_t tolerance = fw::MulDiv(kOneMillimetre, dpiX, 1440);
    TPoint p = point;
    ZoomPointNoOffset(p);
    for (TCShapePath* path : {&m_outline, &m_second, &m_third})
        for (TPoint& q : path->points)
            ZoomPointNoOffset(q);
    int32_t hx = m_pen.GetLineCode(false), hy = hx;
    ZoomLengths(hx, hy);
    const int32_t half = hx / 2;
    TPoint tl{frame.left, frame.top}, br{frame.right, frame.bottom};
    ZoomPointNoOffset(tl);
    ZoomPointNoOffset(br);
    const int32_t grow = tolerance + half;
    int result = 0;
    // A cheap rejection before any curve is flattened. min and max allow for a frame whose corners
    // are swapped.
    if (p.x >= std::min(tl.x, br.x) - grow && p.x <= std::max(tl.x, br.x) + grow && p.y >= std::min(tl.y, br.y) - grow
        && p.y <= std::max(tl.y, br.y) + grow) {
        // The inside is asked first, so a point near the edge but within the second path gives 2,
        // unless outlineOnly is set.
        if (!outlineOnly && HitSecondPath(p))
            result = 2;
        else if (HitOutline(p, grow))
            result = 1;
    }
    m_outline = outline;
    m_second = second;
    m_third = third;
    m_frameRect = frame;
    m_dpiX = oldDpiX;
    m_dpiY = oldDpiY;
    m_zoom = oldZoom;
    m_zoomSet = oldSet;
    return result;
}

int TCTemplate::HitSecondPath(const TPoint& p)
{
    if (m_second.points.empty())
        return 0;
    m_flatPoints.clear();
    size_t index = 0;
    // Called once from index 0, so only the first sub-path counts as the inside.
    FlattenSubPath(m_second, index, nullptr);
    const bool inside = InsidePolygon(m_flatPoints, p);
    m_flatPoints.clear();
    return inside ? 1 : 0;
}

int TCTemplate::HitOutline(const TPoint& p, int32_t tolerance)
{
    int hit = 0;
    // The loop has no increment of its own: FlattenSubPath moves i on to the next sub-path. Each
    // one is tested as a separate polygon, without the tolerance.
    for (size_t i = 0; i < m_third.points.size() && !hit;) {
        m_flatPoints.clear();
        FlattenSubPath(m_third, i, nullptr);
        if (InsidePolygon(m_flatPoints, p))
            hit = 1;
    }
    for (size_t i = 0; i < m_outline.points.size() && !hit;) {
        m_flatPoints.clear();
        // Cleared for each sub-path, or the flag of an earlier closed one would give an open one a
        // closing edge below.
        m_closed = 0;
        FlattenSubPath(m_outline, i, nullptr);
        const std::vector<TPoint>& f = m_flatPoints;
        for (size_t k = 1; k < f.size() && !hit; ++k)
            hit = InBand(f[k - 1], f[k], tolerance, p) ? 1 : 0;
        // The flattened points do not include the edge from last to first, so a closed sub-path
        // has it tested here.
        if (!hit && m_closed && f.size() >= 2)
            hit = InBand(f.back(), f.front(), tolerance, p) ? 1 : 0;
        // A lone point forms no segment; as a segment of no length it is hit within a circle of
        // the tolerance.
        if (!hit && f.size() == 1)
            hit = InBand(f[0], f[0], tolerance, p) ? 1 : 0;
    }
    m_flatPoints.clear();
    return hit;
}
