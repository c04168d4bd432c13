// Text art: its outline as figures (at document units and at a zoom), replacing the outline while
// keeping the box, turn and slant, drawing (shadow, grouped fills, strokes), the typed path and
// the hit test. The flattener is scratch state rebuilt by every operation that needs figures.
#include <algorithm>
#include <cmath>

#include "drawing/dbrush.h"
#include "drawing/dbrushfill.h"
#include "drawing/dpen.h"
#include "drawing/drawrender_p.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "drawing/texture.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"

namespace {

// Tested and set as a single bit, so the other bits of a point's type byte survive.
constexpr uint8_t kCloseFigure = 1;

TRect CornersBox(const TPoint c[4]) { return BoxOfPoints(c, 4); }

int32_t EffectiveOf(const TCDPen& pen) { return pen.GetLineCode(false); }

// Styles 6 to 9 count as a visible line whatever line code the pen gives; the other styles also
// need a non-zero code. Style 0 or pattern 0 means no line in either case.
bool NoStroke(const TCDPen& pen)
{
    if (pen.m_style == 0 || pen.m_pattern == 0)
        return true;
    return !(pen.m_style >= 6 && pen.m_style <= 9) && EffectiveOf(pen) == 0;
}

// The figures that close a group: with the frame flag the enclosing rectangle, never stroked.
std::vector<bool> GroupEndFigures(const TCPathFlattener& f)
{
    // A negative figure count is raised to 0 first, because converted to size_t it would ask for a
    // huge vector.
    std::vector<bool> end(size_t(std::max(f.m_figureCount, 0)), false);
    // Group ends are one-based figure numbers: an end of 3 marks index 2. Ends outside 1 to the
    // figure count are ignored.
    for (int32_t g : f.m_groupEnds)
        if (g >= 1 && g <= f.m_figureCount)
            end[size_t(g - 1)] = true;
    return end;
}

} // namespace

// Works in stages: move the new points to the origin, settle the four corners, scale the points
// into the corners' box, then put the turn and slant back on both. The first outline stops after
// its own corners are set, and an outline that was never given a placement stops after the
// scaling.
void TCTexture::SetOutline(const std::vector<TPoint>& points, const std::vector<uint8_t>& types, bool resetSize)
{
    m_kind = kTextArt;
    const bool hadOutline = !m_points.empty();
    m_points = points;
    m_types = types;
    // Keeps one type byte per point: missing ones become 0 and surplus ones are cut.
    m_types.resize(m_points.size(), 0);
    // An empty outline clears the frame but leaves the corners. The next call then finds no old
    // outline and takes the new text's own size.
    if (m_points.empty()) {
        m_frameRect = {};
        return;
    }
    // The scaling further down multiplies raw coordinates, so they have to start at 0.
    const TRect box = BoxOfPoints(m_points.data(), m_points.size());
    for (TPoint& p : m_points)
        p = {p.x - box.left, p.y - box.top};
    const int32_t w = box.Width(), h = box.Height();
    m_frameRect = {0, 0, w, h};
    // Corners run top left, top right, bottom right, bottom left. Index 3 is therefore the
    // bottom-left pivot and 3 to 2 the bottom edge.
    auto ownCorners = [&]() {
        m_corners[0] = {0, 0};
        m_corners[1] = {w, 0};
        m_corners[2] = {w, h};
        m_corners[3] = {0, h};
    };
    if (!hadOutline) {
        ownCorners();
        return;
    }
    if (m_pointDefined && !resetSize) {
        // The old placement: turned about the old bottom-left corner by the bottom edge's angle,
        // slanted by what is left once the turn is taken back.
        m_rotationCentre = m_corners[3];
        // The angle must be read before the loop below turns the corners, since afterwards the
        // bottom edge no longer carries it.
        m_rotation = GetLineAngle(m_corners[3], m_corners[2]);
        for (TPoint& c : m_corners)
            c = RotatePoint(m_rotationCentre, c, -m_rotation);
        // Needs the corners already turned back: only then is the top-left corner's sideways
        // distance from the pivot due to the slant alone.
        ComputeShear(2, m_corners[0].x - m_rotationCentre.x);
        const TPoint o = m_rotationCentre;
        for (TPoint& c : m_corners) {
            const TPoint q = c;
            c = {q.x - TruncToInt((q.y - o.y) * m_shearX), q.y + TruncToInt((q.x - o.x) * m_shearY)};
        }
    } else if (resetSize) {
        ownCorners();
    }
    // Otherwise the old corners stay: new text keeps the size the old text was given.
    // Into the box of the corners.
    const TRect b = CornersBox(m_corners);
    // A flat outline has width or height 0, so the divisor becomes 1. The products are taken in 64
    // bits to avoid overflow. With w 200 and a box 500 wide starting at 10, x 100 becomes 100 *
    // 500 / 200 + 10 = 260.
    const int64_t ws = w ? w : 1, hs = h ? h : 1;
    for (TPoint& p : m_points)
        p = {int32_t(p.x * int64_t(b.Width()) / ws) + b.left, int32_t(p.y * int64_t(b.Height()) / hs) + b.top};
    m_frameRect = b;
    if (!m_pointDefined)
        return;
    // The turn and slant again, on corners and points alike.
    const TPoint o = m_rotationCentre;
    // Slant first, then turn: the opposite order to taking them off above. Swapping the two would
    // give a different shape. The copy q is needed because each new coordinate uses both old ones.
    auto place = [&](TPoint& p) {
        const TPoint q = p;
        p = {q.x + TruncToInt((q.y - o.y) * m_shearX), q.y + TruncToInt((q.x - o.x) * m_shearY)};
        p = RotatePoint(o, p, m_rotation);
    };
    for (TPoint& c : m_corners)
        place(c);
    for (TPoint& p : m_points)
        place(p);
    // Corners and points move by the same offset, which keeps their relation and brings the
    // corners' box back to the origin.
    const TRect nb = CornersBox(m_corners);
    for (TPoint& c : m_corners)
        c = {c.x - nb.left, c.y - nb.top};
    for (TPoint& p : m_points)
        p = {p.x - nb.left, p.y - nb.top};
    // The frame rectangle ends up holding only a size; the position is supplied by the caller when
    // drawing.
    m_frameRect = {0, 0, nb.Width(), nb.Height()};
}

// Flattens the stored points afresh and cuts the results to the flattener's own counts. counts
// holds the points per figure, in the order the returned points follow each other.
std::vector<TPoint> TCTexture::GetOutline(std::vector<int32_t>& counts, int& figureCount)
{
    m_flattener.SetPath(m_points.data(), m_types.data(), int(std::min(m_points.size(), m_types.size())));
    counts.assign(m_flattener.m_figureCounts.begin(), m_flattener.m_figureCounts.begin() + m_flattener.m_figureCount);
    figureCount = m_flattener.m_figureCount;
    return {m_flattener.m_points.begin(), m_flattener.m_points.begin() + m_flattener.ValidPointCount()};
}

// TransformForOutput passes left, top, right and bottom for offsetX, u, v and w. The rectangle
// fixes the device size used to shrink the points slightly.
std::vector<TPoint> TCTexture::GetZoomedOutline(std::vector<int32_t>& counts, int& figureCount,
                                                const TCDrawContext& ctx, int32_t offsetX, int32_t u, int32_t v,
                                                int32_t w)
{
    // The scale is dpi * zoom / 144000: at 96 dpi and zoom 100 that is 9600 / 144000, so 1500
    // units become 100 pixels. o leaves out the origin, which is added per point.
    const int32_t o = fw::MulDiv(offsetX, ctx.dpiX * ctx.zoom, 144000);
    const int32_t W = ctx.ToDeviceX(v) - o - ctx.originX;
    const int32_t T = ctx.ToDeviceY(u);
    const int32_t H = ctx.ToDeviceY(w) - T;
    std::vector<TPoint> dev;
    dev.reserve(m_points.size());
    // Each coordinate is first reduced by W / (W + 1), or H / (H + 1), so that the outline spans
    // one pixel less. With W 99, x 1500 becomes 1485 and then 99 pixels instead of 100.
    for (const TPoint& p : m_points)
        dev.push_back({o + ctx.originX + fw::MulDiv(fw::MulDiv(p.x, W, W + 1), ctx.dpiX * ctx.zoom, 144000),
                       T + fw::MulDiv(fw::MulDiv(p.y, H, H + 1), ctx.dpiY * ctx.zoom, 144000)});
    m_flattener.SetPath(dev.data(), m_types.data(), int(std::min(dev.size(), m_types.size())));
    counts.assign(m_flattener.m_figureCounts.begin(), m_flattener.m_figureCounts.begin() + m_flattener.m_figureCount);
    figureCount = m_flattener.m_figureCount;
    return {m_flattener.m_points.begin(), m_flattener.m_points.begin() + m_flattener.ValidPointCount()};
}

// Describes whichever path was flattened last, so call it straight after the operation whose
// groups are wanted.
std::vector<int32_t> TCTexture::GetGroupEnds() const { return m_flattener.m_groupEnds; }

std::vector<uint8_t> TCTexture::CopyTypeBytes() const
{
    std::vector<uint8_t> out = m_types;
    out.resize(m_points.size(), 0);
    return out;
}

void TCTexture::GetPath(TCTypedPath& path)
{
    path.points.clear();
    path.types.clear();
    const size_t n = std::min(m_points.size(), m_types.size());
    // Without a frame, or when only the outline is wanted, points and types go out unchanged.
    if (!(m_frameFlag && !m_outlineOnly)) {
        path.points.assign(m_points.begin(), m_points.begin() + std::ptrdiff_t(n));
        path.types.assign(m_types.begin(), m_types.begin() + std::ptrdiff_t(n));
        return;
    }
    // A framed outline's closed figure is its enclosing rectangle: it keeps only its first point,
    // marked as closing, and the glyph contours stay whole.
    size_t at = 0;
    // Room for all n entries is made first and the arrays are cut to the number kept afterwards;
    // at never runs ahead of i.
    path.points.resize(n);
    path.types.resize(n);
    for (size_t i = 0; i < n; ++i) {
        path.points[at] = m_points[i];
        path.types[at] = m_types[i];
        ++at;
        if ((m_types[i] & kCloseFigure) && at > 4) {
            at -= 4;
            path.types[at - 1] |= kCloseFigure;
        }
    }
    path.points.resize(std::min(at, n));
    path.types.resize(std::min(at, n));
}

int TCTexture::HitTest(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    if (!op)
        return 0;
    // Corners and point go through the same conversion, so the comparison is made in one
    // coordinate system.
    TPoint c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = ToDevice(op, frame, m_corners[i]);
    const TPoint p = ToDevice(op, frame, point);
    // Inside the quadrilateral (alternate rule); the glyphs themselves are not tested.
    bool inside = false;
    // j trails i by one, so the edges visited are 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0, j = 3; i < 4; j = i++) {
        // True only when the edge's ends lie on different sides of the point's height. This also
        // keeps the divisor below from being 0, and a shared corner is not counted twice. For a
        // square from 0 to 10 and the point (5, 5), only the edge at x 10 lies to the right, so
        // inside flips once and the result is 1.
        if ((c[i].y > p.y) != (c[j].y > p.y)) {
            // In doubles: corners of a damaged record lie anywhere in the int range.
            const double x = c[i].x + (double(p.y) - c[i].y) * (double(c[j].x) - c[i].x) / (double(c[j].y) - c[i].y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

// ---- drawing --------------------------------------------------------------------------------

bool TCTexture::CanUseBezierForm(fw::DC& dc, const TCDBrush& fill, bool check) const
{
    if (GetDcObjectType(dc) == 4)
        return false;
    if (!check)
        return true;
    return fill.m_fillKind == 1 && (fill.m_pattern == 1 || fill.m_pattern == 2);
}

// Maps the points to device pixels and hands out two copies of the flattened result. The position
// is added in document units before scaling, so the whole coordinate is rounded once. Callers may
// shift their copy without disturbing the flattener.
void TCTexture::PrepareDeviceOutline(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top,
                                     TCPathFlattener& first, TCPathFlattener& second, TCDPen& pen, TCDBrush& fill,
                                     TCDShade& shade, TCDArrow& startArrow, TCDArrow& endArrow)
{
    // Attributes as every drawing object copies them (the base builds no outline for this kind).
    TCDrawObj::PrepareDeviceOutline(dc, ctx, left, top, first, second, pen, fill, shade, startArrow, endArrow);
    std::vector<TPoint> dev;
    dev.reserve(m_points.size());
    for (const TPoint& p : m_points)
        dev.push_back({fw::MulDiv(left + p.x, ctx.dpiX * ctx.zoom, 144000) + ctx.originX,
                       fw::MulDiv(top + p.y, ctx.dpiY * ctx.zoom, 144000) + ctx.originY});
    const int n = int(std::min(dev.size(), m_types.size()));
    // Reads the fill that the base call has just copied, so it cannot move above that call.
    if (CanUseBezierForm(dc, fill, true))
        m_flattener.SetBezierPath(dev.data(), m_types.data(), n, n > 500 ? 1 : 2);
    else
        m_flattener.SetPath(dev.data(), m_types.data(), n);
    first = m_flattener;
    second = m_flattener;
}

void TCTexture::FillFigures(fw::DC& dc, const TCPathFlattener& figures, const TCDBrush& fill)
{
    // Fill kinds 0 and 21 paint nothing here.
    if (fill.m_fillKind == 0 || fill.m_fillKind == 21 || figures.m_figureCount < 1)
        return;
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    drawrender::FlattenOutline(figures, pts, counts);
    // Group ends refer to figure numbers. If flattening yields a different number of figures they
    // would point at the wrong ones, so nothing is filled.
    if (counts.size() != size_t(figures.m_figureCount))
        return;
    std::vector<int32_t> ends = figures.m_groupEnds;
    // Without group ends all figures form one group that ends at the last figure.
    if (ends.empty())
        ends.push_back(figures.m_figureCount);
    TCDBrushFill f(fill);
    f.FillOutlineGroups(dc, ends.data(), int(ends.size()), pts.data(), counts.data(), int(counts.size()), 1, 0);
}

// ownPenChecked tells that the caller has already decided there is a line, so the pen given here
// is not tested again.
void TCTexture::StrokeFigures(fw::DC& dc, const TCPathFlattener& figures, const TCDPen& pen, bool ownPenChecked)
{
    if (!ownPenChecked && NoStroke(pen))
        return;
    const std::vector<bool> groupEnd = GroupEndFigures(figures);
    // Styles 6 to 9 ignore the pen's width: style 9 is drawn 9 wide, 6 to 8 are drawn 5 wide.
    // Other styles use their own width, at least 1.
    const bool compound = pen.m_style >= 6 && pen.m_style <= 9;
    const int32_t width = std::max(compound ? (pen.m_style == 9 ? 9 : 5) : pen.m_width, 1);
    // Pattern 1 draws in the background colour, other patterns in the foreground colour. The
    // previous pen and brush are kept and selected again at the end.
    const fw::LogPen old = dc.SelectPen(fw::LogPen::Solid(pen.m_pattern == 1 ? pen.m_backColor : pen.m_color, width));
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    for (int f = 0; f < figures.m_figureCount; ++f) {
        // In a framed outline the figure that ends a group is the enclosing rectangle, which gets
        // no line.
        if (m_frameFlag && groupEnd[size_t(f)])
            continue;
        std::vector<TPoint> pts = figures.Figure(f);
        if (pts.size() < 2)
            continue;
        std::vector<QPoint> q;
        for (const TPoint& p : pts)
            q.emplace_back(p.x, p.y);
        // A chain of cubic curves needs 3n + 1 points: 7 points make two curves, while 8 points do
        // not fit and are drawn as straight lines.
        if (figures.m_bezierForm && (q.size() - 1) % 3 == 0) {
            dc.PolyBezier(q);
            // PolyBezier neither closes the figure nor moves the current position, so the closing
            // line needs its own MoveTo.
            if (q.back() != q.front()) {
                dc.MoveTo(q.back().x(), q.back().y());
                dc.LineTo(q.front().x(), q.front().y());
            }
        } else {
            q.push_back(q.front());
            dc.Polyline(q);
        }
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(old);
}

// Draws the same figures in the shade's colour at an offset, using altered copies of pen and
// brush. The points are shifted in place and shifted back at the end, so a return added in between
// would leave the figures displaced.
void TCTexture::DrawFiguresShadow(fw::DC& dc, TCPathFlattener& figures, const TCDPen& pen, const TCDBrush& fill,
                                  const TCDShade& shade)
{
    if (!shade.m_shown)
        return;
    for (TPoint& p : figures.m_points)
        p = {p.x + shade.m_offsetX, p.y + shade.m_offsetY};
    TCDPen p = pen;
    // Styles 6 to 9 become style 1, so the shadow's line takes the pen's own width instead of the
    // fixed 5 or 9.
    if (p.m_style >= 6 && p.m_style <= 9)
        p.m_style = 1;
    // Both colours are set because the pattern chooses between them. A shade kind of 0 becomes
    // pattern 0, for which no line is drawn.
    p.m_color = p.m_backColor = shade.m_color;
    p.m_pattern = shade.m_kind;
    StrokeFigures(dc, figures, p, false);
    TCDBrush f;
    // The shadow is filled only where the object itself has a fill, and then as kind 1 whatever
    // the object's fill kind is.
    f.m_fillKind = fill.m_fillKind != 0 && fill.m_fillKind != 21 ? 1 : 0;
    f.m_foreColor = f.m_backColor = shade.m_color;
    f.m_pattern = shade.m_kind;
    if (f.m_fillKind == 1 && f.m_pattern == 0)
        f.m_fillKind = 0;
    FillFigures(dc, figures, f);
    for (TPoint& q : figures.m_points)
        q = {q.x - shade.m_offsetX, q.y - shade.m_offsetY};
}

void TCTexture::Draw(fw::DC& dc, int, tagSHAPEDESC*)
{
    m_flattener.SetPath(m_points.data(), m_types.data(), int(std::min(m_points.size(), m_types.size())));
    // Set before any drawing, because the shadow works from a copy of this pen.
    m_pen.m_dashUnit = ClampDeviceWidth(m_pen.GetLineCode(dc.IsPrinting()));
    m_shade.m_deviceLineWidth = m_pen.m_dashUnit;
    // Draw mode 1 leaves the shadow out and mode 2 draws nothing but the shadow; other values draw
    // both.
    if (m_drawMode != 1)
        DrawFiguresShadow(dc, m_flattener, m_pen, m_brush, m_shade);
    if (m_drawMode == 2)
        return;
    FillFigures(dc, m_flattener, m_brush);
    StrokeFigures(dc, m_flattener, m_pen, false);
}

// DrawOnDevice reads the mode from the object, so it is replaced for one call and then put back.
bool TCTexture::DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode, tagSHAPEDESC*)
{
    const int32_t saved = m_drawMode;
    m_drawMode = mode;
    const bool drawn = DrawOnDevice(dc, rect, ctx, nullptr);
    m_drawMode = saved;
    return drawn;
}

bool TCTexture::DrawOnDevice(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, tagSHAPEDESC*)
{
    // Nothing to draw counts as success.
    if (m_points.empty())
        return true;
    TCPathFlattener first, second;
    TCDPen pen;
    TCDBrush fill;
    TCDShade shade;
    TCDArrow a, b;
    PrepareDeviceOutline(dc, ctx, rect.left, rect.top, first, second, pen, fill, shade, a, b);
    // The shadow goes first so that fill and line cover it; the line comes last, over the fill.
    if (m_drawMode != 1)
        DrawShadowOnDevice(dc, first, pen, fill, shade);
    if (m_drawMode != 2) {
        FillShape(dc, first, fill, 0, nullptr);
        DrawSegments(dc, first, pen, nullptr);
    }
    return true;
}

void TCTexture::DrawShadowOnDevice(fw::DC& dc, TCPathFlattener& figures, const TCDPen& pen, const TCDBrush& fill,
                                   const TCDShade& shade)
{
    DrawFiguresShadow(dc, figures, pen, fill, shade);
}

void TCTexture::FillShape(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int, tagSHAPEDESC*)
{
    FillFigures(dc, outline, fill);
}

void TCTexture::DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC*)
{
    // The object's own pen decides whether there is a line at all.
    if (NoStroke(m_pen))
        return;
    StrokeFigures(dc, outline, pen, true);
}

// Appends to points and counts and adds to figureCount without clearing them, so results of
// several calls can collect in the same lists. The figures come from a direct mapping when the
// flag is set, otherwise from the zoomed outline.
void TCTexture::TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                                   const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, const int32_t* formFlag)
{
    if (formFlag && *formFlag != 0) {
        std::vector<TPoint> dev;
        for (const TPoint& p : m_points)
            dev.push_back({fw::MulDiv(left + p.x, ctx.dpiX * ctx.zoom, 144000) + ctx.originX,
                           fw::MulDiv(top + p.y, ctx.dpiY * ctx.zoom, 144000) + ctx.originY});
        // A local flattener leaves the object's own one, and so its group ends, untouched in this
        // branch.
        TCPathFlattener f;
        const int n = int(std::min(dev.size(), m_types.size()));
        // Only the low byte asks for curves: a flag of 0x100 enters this branch but gives straight
        // figures.
        if (*formFlag & 0xFF)
            f.SetBezierPath(dev.data(), m_types.data(), n, n > 500 ? 1 : 2);
        else
            f.SetPath(dev.data(), m_types.data(), n);
        points.insert(points.end(), f.m_points.begin(), f.m_points.begin() + f.ValidPointCount());
        counts.insert(counts.end(), f.m_figureCounts.begin(), f.m_figureCounts.begin() + f.m_figureCount);
        figureCount += f.m_figureCount;
        return;
    }
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);
    std::vector<int32_t> c;
    int k = 0;
    const std::vector<TPoint> pts = GetZoomedOutline(c, k, ctx, left, top, right, bottom);
    points.insert(points.end(), pts.begin(), pts.end());
    counts.insert(counts.end(), c.begin(), c.end());
    figureCount += k;
}
