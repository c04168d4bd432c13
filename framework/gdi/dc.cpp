// The device context's state, mapping, geometry, paths, clipping and measuring.
#include "framework/gdi/dc.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fw {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Region and clip coordinates are kept inside this box (device pixels).
constexpr int kFar = 1 << 20;
// Stands in for the device area wherever no device size is known. ClipTo needs a finite base to
// subtract from or invert, and GetClipBox needs some box to report.
const QRect kFarRect(-kFar, -kFar, 2 * kFar, 2 * kFar);

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and infinities become 0. The
// inner clamp has to run before lround, whose result is unspecified for a value that does not fit
// in a long, which has 32 bits on some platforms.
int RoundI(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::lround(std::clamp(v, -2.0e9, 2.0e9)), -2147483647L, 2147483647L));
}

// Logical units per inch for the modes with a fixed physical scale; an inch is 25.4 mm, hence 254
// tenths of a millimetre. The result 0 marks the modes without such a scale, and
// RecomputeFixedExtents relies on it to leave their extents alone.
double UnitsPerInch(int mode)
{
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

// Bézier flattening to within a quarter device pixel.
void FlattenBezier(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                   std::vector<QPointF>& out, int depth = 0)
{
    // The cross product is the distance of a control point from the chord p0-p3, multiplied by the
    // chord's length. The same holds for d2 with the second control point.
    const double d1 = std::abs((p1.x() - p0.x()) * (p3.y() - p0.y()) - (p1.y() - p0.y()) * (p3.x() - p0.x()));
    const double d2 = std::abs((p2.x() - p0.x()) * (p3.y() - p0.y()) - (p2.y() - p0.y()) * (p3.x() - p0.x()));
    const double len2 = (p3.x() - p0.x()) * (p3.x() - p0.x()) + (p3.y() - p0.y()) * (p3.y() - p0.y());
    const double flat = (d1 + d2) * (d1 + d2);
    // With the chord length squared on both sides, the middle test says that the two control point
    // distances add up to at most 0.25 pixel (0.0625 is 0.25 squared), without taking a root. The
    // depth limit of 12 bounds one curve to 4096 pieces.
    if (depth >= 12 || flat <= 0.0625 * len2 || (len2 < 1e-12 && QLineF(p0, p1).length() + QLineF(p1, p2).length() < 0.25)) {
        // Only the end point is stored. The caller already holds p0, so neighbouring pieces join
        // without a doubled point, and every call adds at least one point, which FlattenPath
        // counts on.
        out.push_back(p3);
        return;
    }
    // Halving by midpoints: m lies on the curve, ends the first half and starts the second. The
    // first half must be flattened first so that the points come out in order from p0 to p3.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2, m = (ab + bc) / 2;
    FlattenBezier(p0, a, ab, m, out, depth + 1);
    FlattenBezier(m, bc, c, p3, out, depth + 1);
}

// The right and bottom edges of a QRect without overflowing on extreme rectangles.
int EdgeR(const QRect& r) { return int(std::clamp<int64_t>(int64_t(r.left()) + r.width(), INT32_MIN, INT32_MAX)); }
// The edge is exclusive, unlike QRect::bottom(): top 10 and height 5 give 15, where bottom() gives
// 14. DeviceRectOf expects exclusive edges.
int EdgeB(const QRect& r) { return int(std::clamp<int64_t>(int64_t(r.top()) + r.height(), INT32_MIN, INT32_MAX)); }
// Saturates instead of wrapping, so an origin near the integer limit plus a width stays at the
// limit and does not jump to the other side of the plane.
int Sum(int a, int b) { return int(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }

} // namespace

DC::DC() = default;
DC::~DC() = default;

// A resolution outside 1 to 100000 falls back to 96, and so does NaN, which fails both
// comparisons. The viewport extents of the fixed modes are derived from the resolution and must be
// worked out again; the scalable modes keep theirs.
void DC::SetDeviceResolution(double dpiX, double dpiY)
{
    m_dpiX = dpiX >= 1 && dpiX <= 100000 ? dpiX : 96;
    m_dpiY = dpiY >= 1 && dpiY <= 100000 ? dpiY : 96;
    RecomputeFixedExtents();
}

// A size of 0 means that no device area is known: the clip base becomes kFarRect, and PtVisible
// and RectVisible, when no clip is set, accept everything. Negative sizes are stored as 0.
void DC::SetDeviceSize(int widthPx, int heightPx)
{
    m_devW = std::max(0, widthPx);
    m_devH = std::max(0, heightPx);
}

// The sizes in millimetres follow from pixels and resolution: 960 pixels at 96 dpi are 10 inches,
// so 254. An index not listed gives 0.
int DC::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY: return m_technology;
    case HORZRES: case PHYSICALWIDTH: return m_devW;
    case VERTRES: case PHYSICALHEIGHT: return m_devH;
    case HORZSIZE: return RoundI(m_devW * 25.4 / m_dpiX);
    case VERTSIZE: return RoundI(m_devH * 25.4 / m_dpiY);
    case LOGPIXELSX: return RoundI(m_dpiX);
    case LOGPIXELSY: return RoundI(m_dpiY);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800 | 0x0200;   // bitblt, bitmap64, stretchblt, dibtodev
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    default: return 0;
    }
}

// ---- Mapping ------------------------------------------------------------------------------------

void DC::RecomputeFixedExtents()
{
    // Must run after m_s.mapMode or the resolution changes, since it reads both. For the isotropic
    // and anisotropic modes neither branch applies and the caller's extents survive.
    const double upi = UnitsPerInch(m_s.mapMode);
    if (m_s.mapMode == MM_TEXT) {
        m_s.windowExt = {1, 1};
        m_s.viewportExt = {1, 1};
    } else if (upi > 0) {
        // The factor 100 keeps two decimals of the resolution in integer extents. At 96 dpi in
        // MM_LOMETRIC the window is 25400 and the viewport 9600, so one logical unit is about
        // 0.378 pixel.
        m_s.windowExt = {RoundI(upi * 100), RoundI(upi * 100)};
        // The negative height makes logical y point up. Code that places things vertically has to
        // look at the sign of the mapping, as ExtTextOut does.
        m_s.viewportExt = {RoundI(m_dpiX * 100), -RoundI(m_dpiY * 100)};
    }
}

// Returns the previous mode, or 0 when the mode is refused. The origins are not touched by a
// change of mode.
int DC::SetMapMode(int mode)
{
    const int old = m_s.mapMode;
    // The range test relies on the mode constants running without gaps from MM_TEXT to
    // MM_ANISOTROPIC.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    // Stored before the extents are recomputed, because RecomputeFixedExtents reads the mode from
    // the state.
    m_s.mapMode = mode;
    if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        // Entering a scalable mode from a fixed one keeps the current scale, as GDI does.
        if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC && old != MM_TEXT)
            return old;
        // Coming from MM_TEXT the scale starts at one to one. A switch between the two scalable
        // modes falls through here and keeps the extents as they are.
        if (old == MM_TEXT) {
            m_s.windowExt = {1, 1};
            m_s.viewportExt = {1, 1};
        }
    } else {
        RecomputeFixedExtents();
    }
    return old;
}

// The logical point windowOrg lands on the device point viewportOrg. These four setters change
// just that pair and return the old value, and unlike the extents the origins can be set in any
// mapping mode.
QPoint DC::SetWindowOrg(int x, int y) { QPoint o = m_s.windowOrg; m_s.windowOrg = {x, y}; return o; }
QPoint DC::SetViewportOrg(int x, int y) { QPoint o = m_s.viewportOrg; m_s.viewportOrg = {x, y}; return o; }
QPoint DC::OffsetWindowOrg(int dx, int dy) { QPoint o = m_s.windowOrg; m_s.windowOrg += QPoint(dx, dy); return o; }
QPoint DC::OffsetViewportOrg(int dx, int dy) { QPoint o = m_s.viewportOrg; m_s.viewportOrg += QPoint(dx, dy); return o; }

// Shrinks the stored viewport and never grows it back, so the order of calls matters. Starting
// from 1:1, window 300 by 200 and then viewport 300 by 200 keeps the viewport at 300 by 200. The
// other way round, the viewport is first cut to 200 by 200 and then to 200 by 133.
static void Isotropic(DC::State& s)
{
    // Keep one scale in both directions: shrink the larger viewport extent.
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.width() || !s.windowExt.height())
        return;
    // The scales keep their signs. They are compared by magnitude below, and copysign puts the
    // viewport's own sign back, so an axis that was flipped stays flipped.
    const double sx = double(s.viewportExt.width()) / s.windowExt.width();
    const double sy = double(s.viewportExt.height()) / s.windowExt.height();
    if (std::abs(sx) > std::abs(sy))
        s.viewportExt.setWidth(RoundI(std::copysign(std::abs(sy) * std::abs(double(s.windowExt.width())), s.viewportExt.width())));
    else if (std::abs(sy) > std::abs(sx))
        s.viewportExt.setHeight(RoundI(std::copysign(std::abs(sx) * std::abs(double(s.windowExt.height())), s.viewportExt.height())));
}

// Returns the old extents whether or not the new ones were taken. Fixed modes ignore the call, and
// zero extents are ignored because LogicalToDevice divides by the window extent.
QSize DC::SetWindowExt(int cx, int cy)
{
    QSize o = m_s.windowExt;
    if ((m_s.mapMode != MM_ISOTROPIC && m_s.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0)
        return o;
    m_s.windowExt = {cx, cy};
    Isotropic(m_s);
    return o;
}

// Follows the same rules as SetWindowExt. In isotropic mode the extent kept may be smaller than
// the one asked for, since Isotropic runs on it at once.
QSize DC::SetViewportExt(int cx, int cy)
{
    QSize o = m_s.viewportExt;
    if ((m_s.mapMode != MM_ISOTROPIC && m_s.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0)
        return o;
    m_s.viewportExt = {cx, cy};
    Isotropic(m_s);
    return o;
}

// Scales each extent by a fraction, so a width of 100 with 3 over 2 asks for 150. The result goes
// through SetWindowExt, which ignores it in a fixed mode or when an extent came out as 0. A zero
// divisor changes nothing.
QSize DC::ScaleWindowExt(int xn, int xd, int yn, int yd)
{
    if (!xd || !yd)
        return m_s.windowExt;
    return SetWindowExt(MulDiv(m_s.windowExt.width(), xn, xd), MulDiv(m_s.windowExt.height(), yn, yd));
}

QSize DC::ScaleViewportExt(int xn, int xd, int yn, int yd)
{
    if (!xd || !yd)
        return m_s.viewportExt;
    return SetViewportExt(MulDiv(m_s.viewportExt.width(), xn, xd), MulDiv(m_s.viewportExt.height(), yn, yd));
}

// Returns the previous mode, or 0 when the change is refused.
int DC::SetGraphicsMode(int mode)
{
    const int old = m_s.graphicsMode;
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return 0;
    if (mode == GM_COMPATIBLE && !m_s.world.isIdentity())
        return 0;   // GDI refuses to leave advanced mode with a transform set
    m_s.graphicsMode = mode;
    return old;
}

// The transform must be invertible because DPtoLP and everything built on it need the way back. On
// failure the old transform stays.
bool DC::SetWorldTransform(const QTransform& t)
{
    if (m_s.graphicsMode != GM_ADVANCED || !t.isInvertible())
        return false;
    m_s.world = t;
    return true;
}

// The new matrix is built aside and stored only after the checks, so a refused call leaves the
// state as it was.
bool DC::ModifyWorldTransform(const QTransform& t, int mode)
{
    QTransform n;
    switch (mode) {
    case MWT_IDENTITY: n = QTransform(); break;
    // In Qt's a * b the left factor is applied to a point first. Here t acts before the current
    // world transform; in the right-multiply case it acts after it.
    case MWT_LEFTMULTIPLY: n = t * m_s.world; break;
    case MWT_RIGHTMULTIPLY: n = m_s.world * t; break;
    case MWT_SET: n = t; break;
    default: return false;
    }
    if (m_s.graphicsMode != GM_ADVANCED || !n.isInvertible())
        return false;
    m_s.world = n;
    return true;
}

// Logical points go through the world transform, then the page mapping, then m_s.outer. It is
// built anew on each call, so a change to extents, origins or transforms takes effect at once, and
// loops should fetch it once.
QTransform DC::LogicalToDevice() const
{
    const double sx = m_s.windowExt.width() ? double(m_s.viewportExt.width()) / m_s.windowExt.width() : 1.0;
    const double sy = m_s.windowExt.height() ? double(m_s.viewportExt.height()) / m_s.windowExt.height() : 1.0;
    // Works out to (x - windowOrg) * sx + viewportOrg. With window origin 10, scale 2 and viewport
    // origin 5, x = 10 maps to 5 and x = 12 maps to 9.
    const QTransform page(sx, 0, 0, sy, m_s.viewportOrg.x() - m_s.windowOrg.x() * sx,
                          m_s.viewportOrg.y() - m_s.windowOrg.y() * sy);
    // The world transform counts only in advanced mode, while the outer transform is applied in
    // both.
    return (m_s.graphicsMode == GM_ADVANCED ? m_s.world * page : page) * m_s.outer;
}

QPointF DC::LPtoDPF(const QPointF& p) const { return LogicalToDevice().map(p); }
// When the mapping cannot be inverted the point comes back unchanged, and callers get no sign of
// it.
QPointF DC::DPtoLPF(const QPointF& p) const
{
    bool ok = false;
    QTransform inv = LogicalToDevice().inverted(&ok);
    return ok ? inv.map(p) : p;
}

// Converts in place and rounds to whole pixels. Code that needs the fraction uses LPtoDPF instead.
void DC::LPtoDP(std::span<QPoint> pts) const
{
    const QTransform t = LogicalToDevice();
    for (QPoint& p : pts) {
        QPointF d = t.map(QPointF(p));
        p = {RoundI(d.x()), RoundI(d.y())};
    }
}

void DC::DPtoLP(std::span<QPoint> pts) const
{
    for (QPoint& p : pts) {
        QPointF l = DPtoLPF(QPointF(p));
        p = {RoundI(l.x()), RoundI(l.y())};
    }
}

// ---- Objects and modes --------------------------------------------------------------------------

LogPen DC::SelectPen(const LogPen& pen) { LogPen o = m_s.pen; m_s.pen = pen; return o; }
LogBrush DC::SelectBrush(const LogBrush& brush) { LogBrush o = m_s.brush; m_s.brush = brush; return o; }
// Selecting a font just stores the record. The installed face is looked up through FindCachedFont
// when text is measured or drawn.
LogFont DC::SelectFont(const LogFont& font) { LogFont o = m_s.font; m_s.font = font; return o; }

// The swap leaves the old value in the parameter, which is then returned; the other mode setters
// below work the same way. 0 reports a refused value and changes nothing.
int DC::SetROP2(int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    std::swap(rop2, m_s.rop2);
    return rop2;
}
int DC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    std::swap(mode, m_s.bkMode);
    return mode;
}
COLORREF DC::SetBkColor(COLORREF c) { std::swap(c, m_s.bkColor); return c; }
COLORREF DC::SetTextColor(COLORREF c) { std::swap(c, m_s.textColor); return c; }
uint32_t DC::SetTextAlign(uint32_t a) { std::swap(a, m_s.textAlign); return a; }
int DC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    std::swap(mode, m_s.polyFillMode);
    return mode;
}
int DC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    std::swap(mode, m_s.stretchMode);
    return mode;
}
int DC::SetArcDirection(int dir)
{
    if (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE)
        return 0;
    std::swap(dir, m_s.arcDirection);
    return dir;
}
QPoint DC::SetBrushOrg(int x, int y) { QPoint o = m_s.brushOrg; m_s.brushOrg = {x, y}; return o; }
// A limit below 1 is ignored, as is NaN, and the old limit is returned in either case.
double DC::SetMiterLimit(double limit) { double o = m_s.miterLimit; if (limit >= 1) m_s.miterLimit = limit; return o; }
int DC::SetTextCharacterExtra(int extra) { std::swap(extra, m_s.charExtra); return extra; }

// ---- Geometry ----------------------------------------------------------------------------------

double DC::PenDeviceWidth() const
{
    // The width goes through the mapping: only width 0 and cosmetic pens stay one pixel.
    if (m_s.pen.Kind() == PS_NULL || m_s.pen.width <= 0 || m_s.pen.cosmetic)
        return 0;
    // The width is the mapped length of a horizontal logical segment, so a rotation does not alter
    // it. Under unequal axes it is the x scale that counts.
    const QTransform t = LogicalToDevice();
    const double w = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(m_s.pen.width, 0))).length();
    // The result 0 stands for a one-pixel pen, and OpenLine and WidenPath depend on that. A width
    // of 3 at a scale of 0.3 is 0.9 pixel and so gives 0.
    return w <= 1.0 ? 0.0 : std::min(w, double(kFar));
}

// Maps two opposite corners and orders them, so a flipped axis or swapped arguments still give a
// rectangle with a non-negative size. Right and bottom are exclusive: 0 to 10 at 1:1 is 10 pixels
// wide. The clamp keeps the differences below within range.
QRect DC::DeviceRectOf(int l, int t, int r, int b) const
{
    const QTransform m = LogicalToDevice();
    const QPointF a = m.map(QPointF(l, t)), c = m.map(QPointF(r, b));
    const int x0 = std::clamp(RoundI(std::min(a.x(), c.x())), -kFar, kFar);
    const int x1 = std::clamp(RoundI(std::max(a.x(), c.x())), -kFar, kFar);
    const int y0 = std::clamp(RoundI(std::min(a.y(), c.y())), -kFar, kFar);
    const int y1 = std::clamp(RoundI(std::max(a.y(), c.y())), -kFar, kFar);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Appends a path in device coordinates to the open bracket. pathPts and pathTypes are parallel
// lists and must grow together. With closed set, each figure's end gets the PT_CLOSEFIGURE flag
// that GDI uses in place of a closing line.
void DC::AddToPath(const QPainterPath& dev, bool closed)
{
    // Index in pathPts where the current figure begins; -1 until the first move has been seen.
    int figureStart = -1;
    for (int i = 0; i < dev.elementCount(); ++i) {
        const QPainterPath::Element e = dev.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            // A figure that starts where the last one stopped continues it.
            const bool cont = !m_s.pathPts.empty() && m_s.pathPts.back() == p && !(m_s.pathTypes.back() & PT_CLOSEFIGURE);
            if (!m_s.pathTypes.empty() && m_s.pathTypes.back() == PT_MOVETO) {
                m_s.pathPts.back() = p;   // a move right after a move only shifts the start
            } else if (!cont) {
                m_s.pathPts.push_back(p);
                m_s.pathTypes.push_back(PT_MOVETO);
            }
            // For a figure that continues the previous one this is the last point already stored,
            // so the closing test below compares with the point where the two join.
            figureStart = int(m_s.pathPts.size()) - 1;
        } else if (e.isLineTo()) {
            const bool lastOfFigure = i + 1 == dev.elementCount() || dev.elementAt(i + 1).isMoveTo();
            // Closing a subpath in Qt draws a line back to its start. A triangle arrives as a move
            // and three lines and is stored as three points with the flag on the third. The count
            // test makes sure there is a point besides the start to carry the flag.
            if (closed && lastOfFigure && figureStart >= 0 && m_s.pathPts[size_t(figureStart)] == p &&
                int(m_s.pathPts.size()) - 1 > figureStart) {
                // The line back to the start is the figure's closing, recorded as a flag.
                m_s.pathTypes.back() |= PT_CLOSEFIGURE;
                // Skips the test at the end of the loop, since the flag is already set.
                continue;
            }
            m_s.pathPts.push_back(p);
            m_s.pathTypes.push_back(PT_LINETO);
        } else {
            // Qt lists a cubic curve as three elements, two control points and the end. Each is
            // stored as PT_BEZIERTO, which gives the triples that PathFromBracket and FlattenPath
            // read.
            m_s.pathPts.push_back(p);
            m_s.pathTypes.push_back(PT_BEZIERTO);
        }
        // Reached when the last element was stored as a point of its own, such as the end of an
        // ellipse's last curve. The flag then goes on that point, whether or not it equals the
        // start.
        const bool lastOfFigure = i + 1 == dev.elementCount() || dev.elementAt(i + 1).isMoveTo();
        if (closed && lastOfFigure && figureStart >= 0 && int(m_s.pathPts.size()) - 1 > figureStart)
            m_s.pathTypes.back() |= PT_CLOSEFIGURE;
    }
}

// The line, curve and box figures end here. In an open bracket the figure is recorded and nothing
// is drawn, so fill and stroke have no effect then. Outside one it goes to DevShape and
// closedForPath has no effect.
void DC::Emit(const QPainterPath& dev, bool fill, bool stroke, bool closedForPath)
{
    if (m_s.pathOpen) {
        AddToPath(dev, closedForPath);
        return;
    }
    DevShape(dev, fill, stroke);
}

// The points must not be empty, since the first is read unchecked. The callers test the count
// beforehand.
static QPainterPath MapPolyline(const QTransform& t, std::span<const QPoint> pts, bool close)
{
    QPainterPath p;
    p.moveTo(t.map(QPointF(pts[0])));
    for (size_t i = 1; i < pts.size(); ++i)
        p.lineTo(t.map(QPointF(pts[i])));
    if (close)
        p.closeSubpath();
    return p;
}

// A one-pixel pen leaves out the last pixel of each open line in the direction it is drawn, as
// GDI does, so the pieces of an outline drawn call by call with XOR meet at the corners without
// cancelling. (The painter draws both end pixels of a one-pixel line.)
static QPainterPath TrimLastPixel(const QPainterPath& in)
{
    QPainterPath p = in;
    const int n = p.elementCount();
    for (int i = 1; i < n; ++i) {
        // A subpath ends where the next element is a move or the path stops. Only such an end is
        // shortened, and only if it is a line; inner corners and curves stay.
        const bool last = i + 1 == n || p.elementAt(i + 1).isMoveTo();
        if (!last || !p.elementAt(i).isLineTo())
            continue;
        const QPointF a(std::round(p.elementAt(i - 1).x), std::round(p.elementAt(i - 1).y));
        const QPointF b(std::round(p.elementAt(i).x), std::round(p.elementAt(i).y));
        const QPointF d = b - a;
        // Dividing by the longer axis gives a step of one pixel along the direction the line
        // mostly runs. From (0,0) to (10,5) the step is (1,0.5), so the line now ends at (9,4.5).
        const double m = std::max(std::abs(d.x()), std::abs(d.y()));
        // Both ends fall on one pixel, and dividing by m would be meaningless. A lone line of this
        // kind draws nothing; in a longer path it is left as it stands.
        if (m < 0.5) {
            if (n == 2)
                return QPainterPath();
            continue;
        }
        const QPointF e = b - d / m;
        p.setElementPositionAt(i, e.x(), e.y());
    }
    return p;
}

// Shortening applies just to one-pixel lines drawn directly. In a bracket the true end point must
// be kept, because the next LineTo joins on to it and the outline may be filled later.
QPainterPath DC::OpenLine(const QPainterPath& dev) const
{
    if (m_s.pathOpen || m_s.pen.Kind() == PS_NULL || PenDeviceWidth() > 0)
        return dev;
    return TrimLastPixel(dev);
}

// Returns the previous position. In a bracket the point is stored in device coordinates, so a
// later change of mapping does not move what has been recorded.
QPoint DC::MoveTo(int x, int y)
{
    QPoint o = m_s.cur;
    m_s.cur = {x, y};
    if (m_s.pathOpen) {
        const QPointF d = LPtoDPF(QPointF(x, y));
        m_s.pathPts.push_back(d);
        m_s.pathTypes.push_back(PT_MOVETO);
    }
    return o;
}

bool DC::LineTo(int x, int y)
{
    const QTransform t = LogicalToDevice();
    QPainterPath p;
    // Starts from the mapped current position. In a bracket AddToPath finds this point equal to
    // the last one stored and continues the figure, so successive calls form one outline.
    p.moveTo(t.map(QPointF(m_s.cur)));
    p.lineTo(t.map(QPointF(x, y)));
    m_s.cur = {x, y};
    Emit(OpenLine(p), false, true, false);
    return true;
}

// Neither uses nor moves the current position, unlike PolylineTo.
bool DC::Polyline(std::span<const QPoint> pts)
{
    if (pts.size() < 2)
        return false;
    Emit(OpenLine(MapPolyline(LogicalToDevice(), pts, false)), false, true, false);
    return true;
}

// One point is enough here because the current position is put in front of it. The position then
// moves to the last point.
bool DC::PolylineTo(std::span<const QPoint> pts)
{
    if (pts.empty())
        return false;
    std::vector<QPoint> all{m_s.cur};
    all.insert(all.end(), pts.begin(), pts.end());
    m_s.cur = pts.back();
    Emit(OpenLine(MapPolyline(LogicalToDevice(), all, false)), false, true, false);
    return true;
}

// Each count takes the next stretch of pts as a separate line. Drawing happens after the loop, so
// a bad count draws nothing at all.
bool DC::PolyPolyline(std::span<const QPoint> pts, std::span<const int> counts)
{
    const QTransform t = LogicalToDevice();
    QPainterPath p;
    size_t at = 0;
    for (int n : counts) {
        // The test for n < 2 comes first and keeps negative counts out of the cast. The
        // subtraction cannot wrap, since at never passes the size.
        if (n < 2 || size_t(n) > pts.size() - at)
            return false;
        p.addPath(MapPolyline(t, pts.subspan(at, size_t(n)), false));
        at += size_t(n);
    }
    Emit(OpenLine(p), false, true, false);
    return true;
}

// Two points are accepted and give an outline that runs there and back. The current position is
// not used.
bool DC::Polygon(std::span<const QPoint> pts)
{
    if (pts.size() < 2)
        return false;
    QPainterPath p = MapPolyline(LogicalToDevice(), pts, true);
    p.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    Emit(p, true, true, true);
    return true;
}

// The figures are gathered in one path and filled together, so under the alternate rule a polygon
// inside another cuts a hole. Filling them one at a time would paint over it.
bool DC::PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts)
{
    const QTransform t = LogicalToDevice();
    QPainterPath p;
    size_t at = 0;
    for (int n : counts) {
        if (n < 2 || size_t(n) > pts.size() - at)
            return false;
        p.addPath(MapPolyline(t, pts.subspan(at, size_t(n)), true));
        at += size_t(n);
    }
    p.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    Emit(p, true, true, true);
    return true;
}

bool DC::PolyBezier(std::span<const QPoint> pts)
{
    // One start point plus three per curve, so 4, 7, 10 and so on. Other counts are refused before
    // anything is drawn.
    if (pts.size() < 4 || (pts.size() - 1) % 3)
        return false;
    const QTransform t = LogicalToDevice();
    QPainterPath p;
    p.moveTo(t.map(QPointF(pts[0])));
    for (size_t i = 1; i + 2 < pts.size(); i += 3)
        p.cubicTo(t.map(QPointF(pts[i])), t.map(QPointF(pts[i + 1])), t.map(QPointF(pts[i + 2])));
    Emit(p, false, true, false);
    return true;
}

bool DC::PolyBezierTo(std::span<const QPoint> pts)
{
    // Three points per curve; the start is the current position, so no point is given for it.
    if (pts.empty() || pts.size() % 3)
        return false;
    std::vector<QPoint> all{m_s.cur};
    all.insert(all.end(), pts.begin(), pts.end());
    m_s.cur = pts.back();
    const QTransform t = LogicalToDevice();
    QPainterPath p;
    p.moveTo(t.map(QPointF(all[0])));
    for (size_t i = 1; i + 2 < all.size(); i += 3)
        p.cubicTo(t.map(QPointF(all[i])), t.map(QPointF(all[i + 1])), t.map(QPointF(all[i + 2])));
    Emit(p, false, true, false);
    return true;
}

bool DC::PolyDraw(std::span<const QPoint> pts, std::span<const uint8_t> types)
{
    if (pts.size() != types.size())
        return false;
    // Check the whole list first: a bad type draws nothing.
    for (size_t i = 0; i < types.size(); ++i) {
        // The closing flag is masked off to compare the bare type. A curve has to come as three
        // PT_BEZIERTO entries in a row, and the drawing loop below reads pts[i + 2] on the
        // strength of this check.
        const uint8_t k = types[i] & ~PT_CLOSEFIGURE;
        if (k == PT_BEZIERTO) {
            if (i + 2 >= types.size() || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return false;
            i += 2;
        } else if (k != PT_MOVETO && k != PT_LINETO) {
            return false;
        }
    }
    const QTransform t = LogicalToDevice();
    if (m_s.pathOpen) {
        // Into the path bracket the points go as given, types and closings included.
        const QPointF c = t.map(QPointF(m_s.cur));
        // A list that does not begin with a move continues from the current position. That point
        // is added as a move unless the bracket already ends there.
        if (!types.empty() && (types[0] & ~PT_CLOSEFIGURE) != PT_MOVETO &&
            (m_s.pathPts.empty() || m_s.pathPts.back() != c)) {
            m_s.pathPts.push_back(c);
            m_s.pathTypes.push_back(PT_MOVETO);
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            m_s.pathPts.push_back(t.map(QPointF(pts[i])));
            m_s.pathTypes.push_back(types[i]);
        }
        if (!pts.empty())
            m_s.cur = pts.back();
        return true;
    }
    QPainterPath p;
    QPointF start = t.map(QPointF(m_s.cur));
    p.moveTo(start);
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint8_t k = types[i] & ~PT_CLOSEFIGURE;
        if (k == PT_MOVETO) {
            start = t.map(QPointF(pts[i]));
            p.moveTo(start);
        } else if (k == PT_LINETO) {
            p.lineTo(t.map(QPointF(pts[i])));
        } else {
            p.cubicTo(t.map(QPointF(pts[i])), t.map(QPointF(pts[i + 1])), t.map(QPointF(pts[i + 2])));
            i += 2;
        }
        // After a curve i stands on its third point, so the flag is read from the curve's end and
        // the current position becomes that end, not a control point.
        if (types[i] & PT_CLOSEFIGURE)
            p.closeSubpath();
        m_s.cur = pts[i];
    }
    Emit(p, false, true, false);
    return true;
}

// Device outline of a box shape: the pen runs on the pixels just inside right and bottom, and an
// inside-frame pen shrinks the figure so its full width stays in the box.
static QRectF ShapeBox(const QRect& d, const LogPen& pen, double penW)
{
    // A box 10 pixels wide from 0 gives an outline from 0 to 9, so a one-pixel pen draws on the
    // last pixel inside the right edge. Empty boxes stay at size 0.
    QRectF r(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1));
    if (pen.Kind() == PS_INSIDEFRAME && penW > 1) {
        const double h = penW / 2;
        // With a pen 4 pixels wide and that outline of 0 to 9, each side moves in by 1.5. The pen
        // runs at 1.5 and 7.5 and covers -0.5 to 9.5, which is pixels 0 to 9 counted from their
        // centres.
        r.adjust(h - 0.5, h - 0.5, -(h - 0.5), -(h - 0.5));
        // A pen wider than the box would turn the outline inside out, so it collapses to the
        // centre.
        if (r.width() < 0 || r.height() < 0)
            r = QRectF(r.center(), QSizeF(0, 0));
    }
    return r;
}

bool DC::Rectangle(int l, int t, int r, int b)
{
    QPainterPath p;
    p.addRect(ShapeBox(DeviceRectOf(l, t, r, b), m_s.pen, PenDeviceWidth()));
    Emit(p, true, true, true);
    return true;
}

bool DC::RoundRect(int l, int t, int r, int b, int ew, int eh)
{
    const QRectF box = ShapeBox(DeviceRectOf(l, t, r, b), m_s.pen, PenDeviceWidth());
    const QTransform m = LogicalToDevice();
    // ew and eh are the full width and height of the corner ellipse, hence the halving. At a scale
    // of 2, ew = 20 gives a radius of 20 pixels. The radius is limited to half the box so that
    // opposite corners cannot overlap.
    const double rx = std::min(std::abs(ew * m.m11()) / 2, box.width() / 2);
    const double ry = std::min(std::abs(eh * m.m22()) / 2, box.height() / 2);
    QPainterPath p;
    p.addRoundedRect(box, rx, ry);
    Emit(p, true, true, true);
    return true;
}

bool DC::Ellipse(int l, int t, int r, int b)
{
    QPainterPath p;
    p.addEllipse(ShapeBox(DeviceRectOf(l, t, r, b), m_s.pen, PenDeviceWidth()));
    Emit(p, true, true, true);
    return true;
}

// kind: 0 arc, 1 arc-to (joined from the current position), 2 chord, 3 pie.
QPainterPath DC::ArcPath(int l, int t, int r, int b, int xs, int ys, int xe, int ye, int kind, QPointF* endPt)
{
    // Works in device space throughout. The two points after the box give just directions from its
    // centre and need not lie on the ellipse.
    const QTransform m = LogicalToDevice();
    const QRectF box = ShapeBox(DeviceRectOf(l, t, r, b), m_s.pen, PenDeviceWidth());
    const QPointF c = box.center();
    const QPointF s = m.map(QPointF(xs, ys)), e = m.map(QPointF(xe, ye));
    // Angles as seen on the device, counterclockwise positive (y grows downwards).
    const double a0 = std::atan2(-(s.y() - c.y()), s.x() - c.x()) * 180 / kPi;
    const double a1 = std::atan2(-(e.y() - c.y()), e.x() - c.x()) * 180 / kPi;
    // The loops bring the sweep into (0, 360] or [-360, 0). From 90 to 0 degrees the difference is
    // -90, which becomes 270 counterclockwise and stays -90 clockwise. Equal directions give a
    // full turn, not an empty arc.
    double sweep = a1 - a0;
    if (m_s.arcDirection == AD_COUNTERCLOCKWISE) {
        while (sweep <= 0) sweep += 360;
        while (sweep > 360) sweep -= 360;
    } else {
        while (sweep >= 0) sweep -= 360;
        while (sweep < -360) sweep += 360;
    }
    QPainterPath p;
    // A pie starts at the centre and an arc-to at the current position, so that the line to the
    // arc's start becomes part of the figure.
    if (kind == 3)
        p.moveTo(c);
    else if (kind == 1)
        p.moveTo(m.map(QPointF(m_s.cur)));
    // A scratch path, used to learn where the arc begins. The figure must already be at that point
    // when arcTo is called, as arcTo would otherwise add a connecting line of its own.
    QPainterPath arc;
    arc.arcMoveTo(box, a0);
    const QPointF arcStart = arc.currentPosition();
    if (kind == 0 || kind == 2)
        p.moveTo(arcStart);
    else
        p.lineTo(arcStart);
    p.arcTo(box, a0, sweep);
    if (endPt)
        *endPt = p.currentPosition();
    // Closing draws the chord's straight side, or for a pie the second radius back to the centre.
    if (kind >= 2)
        p.closeSubpath();
    return p;
}

bool DC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Emit(ArcPath(l, t, r, b, xs, ys, xe, ye, 0, nullptr), false, true, false);
    return true;
}

bool DC::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    QPointF end;
    // The path must be built before the current position changes, because kind 1 starts from it.
    // The end is then converted back to logical units and rounded.
    QPainterPath p = ArcPath(l, t, r, b, xs, ys, xe, ye, 1, &end);
    const QPointF le = DPtoLPF(end);
    m_s.cur = {RoundI(le.x()), RoundI(le.y())};
    Emit(p, false, true, false);
    return true;
}

bool DC::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Emit(ArcPath(l, t, r, b, xs, ys, xe, ye, 2, nullptr), true, true, true);
    return true;
}

bool DC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Emit(ArcPath(l, t, r, b, xs, ys, xe, ye, 3, nullptr), true, true, true);
    return true;
}

// Draws a line from the current position to the arc's start, then the arc, and leaves the position
// at its end. Angles that are not finite and radii above kFar are refused before anything is
// drawn.
bool DC::AngleArc(int x, int y, uint32_t radius, float start, float sweep)
{
    if (!std::isfinite(start) || !std::isfinite(sweep) || radius > uint32_t(kFar))
        return false;
    const QTransform m = LogicalToDevice();
    const double rr = double(radius);
    const QRectF lbox(x - rr, y - rr, 2 * rr, 2 * rr);
    // Angles are counterclockwise in logical space with y upwards on the screen.
    const QRectF box = m.mapRect(lbox);
    QPainterPath p;
    p.moveTo(m.map(QPointF(m_s.cur)));
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    p.lineTo(arc.currentPosition());
    // The sweep is limited to ten turns either way, which bounds the number of curve pieces an
    // extreme value can create.
    p.arcTo(box, start, std::clamp(double(sweep), -3600.0, 3600.0));
    const QPointF le = DPtoLPF(p.currentPosition());
    m_s.cur = {RoundI(le.x()), RoundI(le.y())};
    Emit(p, false, true, false);
    return true;
}

// Goes straight to the device and is not recorded in an open bracket. It uses R2_COPYPEN whatever
// raster mode is selected. An empty rectangle counts as success.
bool DC::FillRect(const QRect& r, const LogBrush& brush)
{
    const QRect d = DeviceRectOf(r.left(), r.top(), EdgeR(r), EdgeB(r));
    if (d.isEmpty())
        return true;
    DevFillRegion(QRegion(d), brush, R2_COPYPEN);
    return true;
}

bool DC::FrameRect(const QRect& r, const LogBrush& brush)
{
    const QRect d = DeviceRectOf(r.left(), r.top(), EdgeR(r), EdgeB(r));
    if (d.isEmpty())
        return true;
    QRegion rg(d);
    // The frame is one device pixel thick at any scale. When the rectangle is at most two pixels
    // wide or high nothing is left inside, and the whole of it is filled.
    rg = rg.subtracted(QRegion(d.adjusted(1, 1, -1, -1)));
    DevFillRegion(rg, brush, R2_COPYPEN);
    return true;
}

// R2_NOT inverts the destination without regard to the brush, so the solid brush passed here only
// fills the argument.
bool DC::InvertRect(const QRect& r)
{
    const QRect d = DeviceRectOf(r.left(), r.top(), EdgeR(r), EdgeB(r));
    if (!d.isEmpty())
        DevFillRegion(QRegion(d), LogBrush::Solid(0), R2_NOT);
    return true;
}

// No source picture is passed, so rop should be one that combines just pattern and destination.
// Negative sizes work, as DeviceRectOf orders the corners.
bool DC::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    const QRect d = DeviceRectOf(x, y, Sum(x, w), Sum(y, h));
    if (!d.isEmpty())
        DevBlt(d, nullptr, rop);
    return true;
}

COLORREF DC::SetPixel(int x, int y, COLORREF c)
{
    const QPointF d = LPtoDPF(QPointF(x, y));
    // Rounding down picks the pixel that contains the point: 2.7 belongs to pixel 2, where
    // rounding to nearest would give 3.
    const QPoint p(RoundI(std::floor(d.x())), RoundI(std::floor(d.y())));
    if (m_s.clip && !m_s.clip->contains(p))
        return CLR_INVALID;
    DevSetPixel(p, c & 0xFFFFFF);
    // Returns the colour that was asked for, without its top byte. It is not read back from the
    // device.
    return c & 0xFFFFFF;
}

COLORREF DC::GetPixel(int x, int y)
{
    const QPointF d = LPtoDPF(QPointF(x, y));
    const QPoint p(RoundI(std::floor(d.x())), RoundI(std::floor(d.y())));
    if (m_s.clip && !m_s.clip->contains(p))
        return CLR_INVALID;
    return DevGetPixel(p);
}

// Regions are in device pixels, so the region is used as it stands and the mapping plays no part.
bool DC::FillRgn(const Region& rgn, const LogBrush& brush)
{
    DevFillRegion(rgn.qregion(), brush, R2_COPYPEN);
    return true;
}

bool DC::FrameRgn(const Region& rgn, const LogBrush& brush, int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    // The frame is the region less itself shrunk by w and h on each side.
    QRegion inner = rgn.qregion();
    // A point stays if its neighbours w to the left and w to the right are also in the region. A
    // span of pixels 0 to 9 with w = 2 becomes 2 to 7. The next line does the same vertically on
    // the result.
    inner = inner.intersected(inner.translated(w, 0)).intersected(inner.translated(-w, 0));
    inner = inner.intersected(inner.translated(0, h)).intersected(inner.translated(0, -h));
    DevFillRegion(rgn.qregion().subtracted(inner), brush, R2_COPYPEN);
    return true;
}

bool DC::PaintRgn(const Region& rgn)
{
    DevFillRegion(rgn.qregion(), m_s.brush, 0);
    return true;
}

bool DC::InvertRgn(const Region& rgn)
{
    DevFillRegion(rgn.qregion(), LogBrush::Solid(0), R2_NOT);
    return true;
}

// ---- Paths -------------------------------------------------------------------------------------

bool DC::BeginPath()
{
    // A bracket is open, then done, then used up. Starting a new one drops whatever an earlier one
    // held.
    m_s.pathOpen = true;
    m_s.pathDone = false;
    m_s.pathPts.clear();
    m_s.pathTypes.clear();
    return true;
}

bool DC::EndPath()
{
    // Fails unless a bracket is open. The calls that fill, stroke, flatten or convert the path
    // test pathDone and so work only after this one.
    if (!m_s.pathOpen)
        return false;
    m_s.pathOpen = false;
    m_s.pathDone = true;
    return true;
}

// Also the way the other calls use up a finished path, since it clears both flags and both lists.
bool DC::AbortPath()
{
    m_s.pathOpen = m_s.pathDone = false;
    m_s.pathPts.clear();
    m_s.pathTypes.clear();
    return true;
}

bool DC::CloseFigure()
{
    if (!m_s.pathOpen || m_s.pathTypes.empty())
        return false;
    // Marks the last point instead of adding a line. A figure that consists of a move alone has
    // nothing to close and is left alone, though the call still succeeds.
    if (m_s.pathTypes.back() != PT_MOVETO)
        m_s.pathTypes.back() |= PT_CLOSEFIGURE;
    return true;
}

// Rebuilds a Qt path from the two lists. The fill rule is the one selected now, not the one in
// force while the path was recorded.
QPainterPath DC::PathFromBracket() const
{
    QPainterPath p;
    p.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const auto& pts = m_s.pathPts;
    const auto& ty = m_s.pathTypes;
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint8_t k = ty[i] & ~PT_CLOSEFIGURE;
        // The first point becomes a move whatever its type, as a Qt path would otherwise start
        // from (0,0).
        if (k == PT_MOVETO || p.elementCount() == 0) {
            p.moveTo(pts[i]);
        } else if (k == PT_BEZIERTO && i + 2 < pts.size()) {
            p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        } else {
            p.lineTo(pts[i]);
        }
        // After a curve i is on the third point, which is the one that carries the closing flag.
        if (ty[i] & PT_CLOSEFIGURE)
            p.closeSubpath();
    }
    return p;
}

bool DC::FillPath()
{
    if (!m_s.pathDone)
        return false;
    QPainterPath p = PathFromBracket();
    // The path is copied out and the bracket cleared before drawing, so a path can be filled or
    // stroked once. StrokePath and StrokeAndFillPath keep to the same order.
    AbortPath();
    DevShape(p, true, false);
    return true;
}

bool DC::StrokePath()
{
    if (!m_s.pathDone)
        return false;
    QPainterPath p = PathFromBracket();
    AbortPath();
    DevShape(p, false, true);
    return true;
}

bool DC::StrokeAndFillPath()
{
    if (!m_s.pathDone)
        return false;
    QPainterPath p = PathFromBracket();
    AbortPath();
    DevShape(p, true, true);
    return true;
}

// Replaces curves by short lines and keeps the path for further use. The points are device pixels,
// so the flattening tolerance holds on the device whatever the mapping.
bool DC::FlattenPath()
{
    if (!m_s.pathDone)
        return false;
    std::vector<QPointF> pts;
    std::vector<uint8_t> ty;
    for (size_t i = 0; i < m_s.pathPts.size(); ++i) {
        const uint8_t k = m_s.pathTypes[i] & ~PT_CLOSEFIGURE;
        // The curve's start is the last point already written, so a curve needs at least one point
        // before it.
        if (k == PT_BEZIERTO && i + 2 < m_s.pathPts.size() && !pts.empty()) {
            std::vector<QPointF> seg;
            FlattenBezier(pts.back(), m_s.pathPts[i], m_s.pathPts[i + 1], m_s.pathPts[i + 2], seg);
            for (const QPointF& q : seg) {
                pts.push_back(q);
                ty.push_back(PT_LINETO);
            }
            // The closing flag of the curve's end moves to the last short line. ty cannot be empty
            // here, since FlattenBezier adds at least one point.
            ty.back() |= m_s.pathTypes[i + 2] & PT_CLOSEFIGURE;
            i += 2;
        } else {
            pts.push_back(m_s.pathPts[i]);
            // A curve point that is not part of a full triple becomes a line and keeps its closing
            // flag.
            ty.push_back(k == PT_BEZIERTO ? uint8_t(PT_LINETO | (m_s.pathTypes[i] & PT_CLOSEFIGURE)) : m_s.pathTypes[i]);
        }
    }
    m_s.pathPts = std::move(pts);
    m_s.pathTypes = std::move(ty);
    return true;
}

bool DC::WidenPath()
{
    if (!m_s.pathDone)
        return false;
    // PenDeviceWidth gives 0 for thin pens, and a stroke of no width would have no outline, so at
    // least one pixel is used.
    const double w = std::max(1.0, PenDeviceWidth());
    QPainterPathStroker st;
    st.setWidth(w);
    const uint32_t cap = m_s.pen.style & PS_ENDCAP_MASK, join = m_s.pen.style & PS_JOIN_MASK;
    // Caps and joins other than the two tested for become round.
    st.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
    st.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    st.setMiterLimit(m_s.miterLimit);
    // The outline has to be taken before the lists are cleared below. Simplifying merges the parts
    // where the stroke overlaps itself.
    const QPainterPath wide = st.createStroke(PathFromBracket()).simplified();
    m_s.pathPts.clear();
    m_s.pathTypes.clear();
    AddToPath(wide, true);
    // Round caps and joins bring curves into the outline. FlattenPath works here because pathDone
    // is still set.
    FlattenPath();
    return true;
}

// Returns the number of points, 0 for an empty path and -1 when no path is finished. Either output
// may be null. The points are converted back with the current mapping, which may differ from the
// one they were recorded under.
int DC::GetPath(std::vector<QPoint>* pts, std::vector<uint8_t>* types) const
{
    if (!m_s.pathDone)
        return -1;
    if (pts) {
        pts->clear();
        for (const QPointF& d : m_s.pathPts) {
            const QPointF l = DPtoLPF(d);
            pts->push_back({RoundI(l.x()), RoundI(l.y())});
        }
    }
    if (types)
        *types = m_s.pathTypes;
    return int(m_s.pathPts.size());
}

// Qt makes a polygon's region scan line by scan line and gives up past about 110000 lines: the
// region comes out empty and keeps memory. Such a polygon (only a damaged drawing has one) adds
// nothing here either, without the leak.
static QRegion PolygonRegion(const QPolygon& poly, Qt::FillRule rule)
{
    constexpr int kMaxLines = 100000;
    if (poly.boundingRect().height() > kMaxLines)
        return QRegion();
    return QRegion(poly, rule);
}

// Builds the region figure by figure. Under the alternate rule the figures are combined by XOR, so
// a square inside a square leaves a hole; under the winding rule they are united.
static QRegion RegionOfPath(const QPainterPath& p)
{
    QRegion out;
    const bool winding = p.fillRule() == Qt::WindingFill;
    for (const QPolygonF& poly : p.toSubpathPolygons()) {
        QPolygon ip;
        // Coordinates are rounded to pixels and held inside the kFar box before Qt scans the
        // polygon.
        for (const QPointF& q : poly)
            ip << QPoint(std::clamp(RoundI(q.x()), -kFar, kFar), std::clamp(RoundI(q.y()), -kFar, kFar));
        // Fewer than three points enclose no area.
        if (ip.size() < 3)
            continue;
        QRegion one = PolygonRegion(ip, winding ? Qt::WindingFill : Qt::OddEvenFill);
        out = winding ? out.united(one) : out.xored(one);
    }
    return out;
}

// Uses up the path. Without a finished path the result is an empty region.
Region DC::PathToRegion()
{
    if (!m_s.pathDone)
        return Region();
    Region r(RegionOfPath(PathFromBracket()));
    AbortPath();
    return r;
}

bool DC::SelectClipPath(int mode)
{
    if (!m_s.pathDone)
        return false;
    QRegion r = RegionOfPath(PathFromBracket());
    AbortPath();
    ClipTo(r, mode);
    return true;
}

// ---- Clipping ----------------------------------------------------------------------------------

void DC::ClipTo(const QRegion& r, int mode)
{
    // No clip stands for the whole device, so it is first turned into a real region. Subtracting a
    // rectangle from it then leaves the rest of the device, bounded.
    const QRegion base = m_s.clip ? *m_s.clip
                                  : QRegion(m_devW > 0 && m_devH > 0 ? QRect(0, 0, m_devW, m_devH) : kFarRect);
    switch (mode) {
    case RGN_AND: m_s.clip = base.intersected(r); break;
    case RGN_OR: m_s.clip = base.united(r); break;
    case RGN_XOR: m_s.clip = base.xored(r); break;
    case RGN_DIFF: m_s.clip = base.subtracted(r); break;
    // Copying ignores the old clip. An unknown mode leaves by the default case without changing
    // anything or telling the device.
    case RGN_COPY: m_s.clip = r; break;
    default: return;
    }
    // The device side has to be told after each change of m_s.clip; OffsetClipRgn and RestoreDC do
    // this for themselves.
    DevClipChanged();
}

// No clip at all is reported as SIMPLEREGION, since the device area is one rectangle. An empty
// clip is NULLREGION and hides everything.
static int ClipKind(const std::optional<QRegion>& c)
{
    if (!c)
        return SIMPLEREGION;
    return c->isEmpty() ? NULLREGION : c->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int DC::SelectClipRgn(const Region* rgn) { return ExtSelectClipRgn(rgn, RGN_COPY); }

int DC::ExtSelectClipRgn(const Region* rgn, int mode)
{
    // A null region means no clipping and makes sense just for RGN_COPY. This is how
    // SelectClipRgn(nullptr) removes the clip.
    if (!rgn) {
        if (mode != RGN_COPY)
            return RGN_ERROR;
        m_s.clip.reset();
        DevClipChanged();
        return SIMPLEREGION;
    }
    if (mode < RGN_AND || mode > RGN_COPY)
        return RGN_ERROR;
    // The region is taken in device pixels, unlike the rectangles of IntersectClipRect and
    // ExcludeClipRect, which are logical.
    ClipTo(rgn->qregion(), mode);
    return ClipKind(m_s.clip);
}

int DC::IntersectClipRect(int l, int t, int r, int b)
{
    ClipTo(QRegion(DeviceRectOf(l, t, r, b)), RGN_AND);
    return ClipKind(m_s.clip);
}

int DC::ExcludeClipRect(int l, int t, int r, int b)
{
    ClipTo(QRegion(DeviceRectOf(l, t, r, b)), RGN_DIFF);
    return ClipKind(m_s.clip);
}

int DC::OffsetClipRgn(int dx, int dy)
{
    if (m_s.clip) {
        // The offset is a distance, so the mapped origin is subtracted. With viewport origin 100
        // and scale 2, an offset of 5 maps to 110, and 110 - 100 gives 10 pixels.
        const QPointF d = LPtoDPF(QPointF(dx, dy)) - LPtoDPF(QPointF(0, 0));
        m_s.clip->translate(RoundI(d.x()), RoundI(d.y()));
        DevClipChanged();
    }
    return ClipKind(m_s.clip);
}

// Returns false and leaves out untouched when no clip is set, so callers can tell that from an
// empty clip.
bool DC::GetClipRgn(Region* out) const
{
    if (!m_s.clip)
        return false;
    if (out)
        *out = Region(*m_s.clip);
    return true;
}

int DC::GetClipBox(QRect* logical) const
{
    QRect d = m_s.clip ? m_s.clip->boundingRect()
                       : (m_devW > 0 && m_devH > 0 ? QRect(0, 0, m_devW, m_devH) : kFarRect);
    if (logical) {
        const QPointF a = DPtoLPF(QPointF(d.left(), d.top()));
        // Uses the exclusive right and bottom edges, so the logical size is not one pixel short.
        // The minima and maxima below put the corners in order again when an axis is flipped.
        const QPointF b = DPtoLPF(QPointF(d.left() + d.width(), d.top() + d.height()));
        const int x0 = RoundI(std::min(a.x(), b.x())), x1 = RoundI(std::max(a.x(), b.x()));
        const int y0 = RoundI(std::min(a.y(), b.y())), y1 = RoundI(std::max(a.y(), b.y()));
        *logical = QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return ClipKind(m_s.clip);
}

bool DC::PtVisible(int x, int y) const
{
    const QPointF d = LPtoDPF(QPointF(x, y));
    const QPoint p(RoundI(std::floor(d.x())), RoundI(std::floor(d.y())));
    if (m_s.clip)
        return m_s.clip->contains(p);
    // Without a known device size every point counts as visible.
    return m_devW <= 0 || QRect(0, 0, m_devW, m_devH).contains(p);
}

bool DC::RectVisible(const QRect& r) const
{
    const QRect d = DeviceRectOf(r.left(), r.top(), EdgeR(r), EdgeB(r));
    if (m_s.clip)
        return m_s.clip->intersects(d);
    return m_devW <= 0 || QRect(0, 0, m_devW, m_devH).intersects(d);
}

// ---- Saved states -------------------------------------------------------------------------------

int DC::SaveDC()
{
    // Copies the whole state, including the clip, the path bracket and the current position. The
    // number returned counts from 1 and can be passed to RestoreDC.
    m_saved.push_back(m_s);
    return int(m_saved.size());
}

bool DC::RestoreDC(int level)
{
    const int n = int(m_saved.size());
    // With three saved states, -1 gives 3, -2 gives 2 and 1 gives 1. Level 0 gives 4 and is
    // refused by the next test.
    const int target = level > 0 ? level : n + level + 1;   // -1 is the last saved state
    if (target < 1 || target > n)
        return false;
    m_s = std::move(m_saved[size_t(target - 1)]);
    // Drops the restored state and all states saved after it, so a level can be restored once.
    m_saved.resize(size_t(target - 1));
    DevClipChanged();
    return true;
}

// ---- Text ---------------------------------------------------------------------------------------

double DC::LogicalPerDeviceY() const
{
    const QTransform t = LogicalToDevice();
    // The value is the number of device pixels in one logical unit of height. Measuring a mapped
    // segment makes it independent of rotation and flipping. A mapping that flattens the unit to
    // nothing gives 1.0, so the font scale is not zero.
    const double sy = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
    return sy > 0 ? sy : 1.0;
}

CachedFontPtr DC::FontForDevice(const LogFont& lf) const
{
    const QTransform t = LogicalToDevice();
    // The width scale is passed separately, so glyphs are stretched to match a mapping with
    // unequal axes. This is the font for drawing; measuring uses MeasureFont.
    const double sx = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(1, 0))).length();
    return FindCachedFont(lf, LogicalPerDeviceY(), sx);
}

QFont DC::DeviceFont() const { return FontForDevice(m_s.font)->Font(); }

namespace {

// Measuring in logical units: small heights are measured at a multiple and scaled back so that
// rounding to whole units does not swallow the shape of the advances.
struct LogicalMeasure {
    // The font is made at k times its logical size, so each metric read from it must be divided by
    // k.
    CachedFontPtr font;
    double k = 1;
};

// Depends on the font record alone and not on the mapping, so text measures the same at any zoom.
LogicalMeasure MeasureFont(const LogFont& lf)
{
    LogicalMeasure m;
    const int h = lf.height == 0 ? 16 : std::abs(lf.height);
    // A height of 12 gives k = 6 and a font measured at 72. Heights of 64 and more are measured at
    // their own size. A record with height 0 counts as 16.
    m.k = h >= 64 ? 1.0 : std::ceil(64.0 / std::max(1, h));
    m.font = FindCachedFont(lf, m.k);
    return m;
}

} // namespace

// Gives one advance per UTF-16 unit, so the result can be indexed like the text. Each character is
// rounded before anything is summed; an advance of 45 at k = 6 is 7.5, so 8, and with an extra of
// 1 it is 9.
static std::vector<int> UnitAdvances(const LogFont& lf, const QString& text, int extra)
{
    const LogicalMeasure m = MeasureFont(lf);
    std::vector<int> adv(size_t(text.size()), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // The extra spacing is added once for the pair, on its high half.
            adv[size_t(i)] = RoundI(m.font->Advance(QChar::surrogateToUcs4(text[i], text[i + 1])) / m.k) + extra;
            ++i;   // the low half advances by nothing
            continue;
        }
        // An unpaired surrogate also comes here and is measured as a character of its own.
        adv[size_t(i)] = RoundI(m.font->Advance(text[i].unicode()) / m.k) + extra;
    }
    return adv;
}

// Ascent and descent are rounded separately, as in GetTextMetrics, so both calls report the same
// height. Empty text has width 0 and the full height.
QSize DC::GetTextExtentPoint32(const QString& text) const
{
    const LogicalMeasure m = MeasureFont(m_s.font);
    int w = 0;
    for (int a : UnitAdvances(m_s.font, text, m_s.charExtra))
        w += a;
    return QSize(w, RoundI(m.font->Ascent() / m.k) + RoundI(m.font->Descent() / m.k));
}

// Returns the size of the whole text, not just of the part that fits. The extents are running
// totals per UTF-16 unit: advances 5, 5, 5 with a limit of 12 give 5, 10, 15 and a fit of 2.
QSize DC::GetTextExtentExPoint(const QString& text, int maxExtent, int* fit, std::vector<int>* extents) const
{
    const std::vector<int> adv = UnitAdvances(m_s.font, text, m_s.charExtra);
    int sum = 0;
    if (extents)
        extents->clear();
    for (int a : adv) {
        sum += a;
        if (extents)
            extents->push_back(sum);
    }
    if (fit) {
        int k = 0, s = 0;
        for (int a : adv) {
            // A character that ends exactly on the limit still fits. The low half of a surrogate
            // pair adds nothing, so once the high half fits, the pair is counted whole.
            if (s + a > maxExtent)
                break;
            s += a;
            ++k;
        }
        *fit = k;
    }
    // Measured with empty text, just for the line height.
    const QSize ext = GetTextExtentPoint32(QString());
    return QSize(sum, ext.height());
}

bool DC::GetCharWidth32(uint32_t first, uint32_t last, std::vector<int>* widths) const
{
    // The order test comes first because the subtraction is unsigned and would wrap. Capping last
    // at 0x10FFFF also keeps the loop counter from running over.
    if (last < first || last - first > 0x10000 || last > 0x10FFFF || !widths)
        return false;
    const LogicalMeasure m = MeasureFont(m_s.font);
    widths->clear();
    widths->reserve(last - first + 1);
    for (uint32_t c = first; c <= last; ++c)
        widths->push_back(RoundI(m.font->Advance(char32_t(c)) / m.k));
    return true;
}

bool DC::GetTextMetrics(TextMetric* tm) const
{
    if (!tm)
        return false;
    const LogicalMeasure m = MeasureFont(m_s.font);
    const CachedFont& f = *m.font;
    *tm = TextMetric();
    tm->ascent = RoundI(f.Ascent() / m.k);
    tm->descent = RoundI(f.Descent() / m.k);
    tm->height = tm->ascent + tm->descent;
    // The part of the cell height that exceeds the em size, not below 0.
    tm->internalLeading = std::max(0, tm->height - RoundI(f.Font().pixelSize() / m.k));
    tm->externalLeading = std::max(0, RoundI(f.Leading() / m.k));
    tm->aveCharWidth = RoundI(f.AverageWidth() / m.k);
    tm->maxCharWidth = RoundI(f.MaxWidth() / m.k);
    // Weight, slant and lines are reported as the record asks for them, not as the face found
    // provides them.
    tm->weight = m_s.font.weight <= 0 ? FW_NORMAL : m_s.font.weight;
    tm->italic = m_s.font.italic;
    tm->underlined = m_s.font.underline;
    tm->struckOut = m_s.font.strikeOut;
    // The low bit is set for a variable-pitch font; outline and TrueType bits always.
    tm->pitchAndFamily = uint8_t((m_s.font.pitchAndFamily & 0xF0) | 0x06 | ((m_s.font.pitchAndFamily & 3) == FIXED_PITCH ? 0 : 1));
    tm->charSet = m_s.font.charSet;
    return true;
}

bool DC::GetCharABCWidths(uint32_t first, uint32_t last, std::vector<AbcWidth>* widths) const
{
    if (last < first || last - first > 0x10000 || last > 0x10FFFF || !widths)
        return false;
    const LogicalMeasure m = MeasureFont(m_s.font);
    QFontMetricsF fm(m.font->Font());
    widths->clear();
    for (uint32_t c = first; c <= last; ++c) {
        const int adv = RoundI(m.font->Advance(char32_t(c)) / m.k);
        AbcWidth w;
        // The bearing calls take a single 16-bit character. Beyond that range a and c keep their
        // defaults and b is worked out from those.
        if (c < 0x10000) {
            w.a = RoundI(fm.leftBearing(QChar(char16_t(c))) / m.k);
            w.c = RoundI(fm.rightBearing(QChar(char16_t(c))) / m.k);
        }
        // The middle part cannot be negative, so c is worked out again to keep a + b + c equal to
        // the advance. With advance 5, a = 3 and c = 4, b becomes 0 and c becomes 2.
        w.b = uint32_t(std::max(0, adv - w.a - w.c));
        w.c = adv - w.a - int(w.b);
        widths->push_back(w);
    }
    return true;
}

// Prepares the text, splits it into lines, shortens them if asked, and then either measures or
// draws. The result is the total height in logical units, or 0 without a rectangle.
int DC::DrawText(const QString& input, QRect* rect, uint32_t format)
{
    if (!rect)
        return 0;
    TextMetric tm;
    GetTextMetrics(&tm);
    // At least 1, so that lines of a font without any height still move on.
    const int lineH = std::max(1, tm.height + ((format & DT_EXTERNALLEADING) ? tm.externalLeading : 0));
    QString text = input;
    if (!(format & DT_NOPREFIX)) {
        // "&x" marks a mnemonic (not drawn as such here), "&&" is a literal ampersand.
        QString t;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Steps over the marker so that the character after it is kept: "a&b" gives "ab" and
            // "&&" gives "&". An ampersand at the very end is dropped.
            if (text[i] == QLatin1Char('&') && i + 1 < text.size())
                ++i;
            else if (text[i] == QLatin1Char('&'))
                continue;
            t += text[i];
        }
        text = t;
    }
    if (format & DT_EXPANDTABS)
        text.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
    QStringList paragraphs;
    if (format & DT_SINGLELINE) {
        // The pair of carriage return and line feed is replaced first; otherwise it would turn
        // into two blanks here, or two line breaks in the other branch.
        paragraphs << QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    } else {
        paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    }
    const int width = rect->width();
    auto widthOf = [&](const QString& s) { return GetTextExtentPoint32(s).width(); };
    QStringList lines;
    for (const QString& para : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || widthOf(para) <= width) {
            lines << para;
            continue;
        }
        // Break at spaces; a word wider than the rectangle stays whole on its own line.
        QString line;
        for (const QString& word : para.split(QLatin1Char(' '))) {
            const QString tryLine = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The test for an empty line lets an overlong word start a line of its own without a
            // blank line before it.
            if (!line.isEmpty() && widthOf(tryLine) > width) {
                lines << line;
                line = word;
            } else {
                line = tryLine;
            }
        }
        // Stores the last line, which the loop still holds.
        lines << line;
    }
    if (format & DT_END_ELLIPSIS) {
        const QString dots = QStringLiteral("...");
        for (QString& l : lines) {
            if (widthOf(l) <= width)
                continue;
            // Cuts one unit at a time and measures again with the dots. If even the dots are too
            // wide, they alone remain.
            while (!l.isEmpty() && widthOf(l + dots) > width)
                l.chop(1);
            l += dots;
        }
    }
    int maxW = 0;
    for (const QString& l : lines)
        maxW = std::max(maxW, widthOf(l));
    const int totalH = lineH * int(lines.size());
    if (format & DT_CALCRECT) {
        // The rectangle keeps its top left corner and nothing is drawn. With word breaking the
        // width can grow to hold a long word but does not shrink.
        rect->setWidth((format & DT_WORDBREAK) ? std::max(width, maxW) : maxW);
        rect->setHeight(totalH);
        return totalH;
    }
    int y = rect->top();
    // Vertical alignment is honoured for single-line text only; several lines start at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = EdgeB(*rect) - totalH;
        else if (format & DT_VCENTER)
            y = rect->top() + (rect->height() - totalH) / 2;
    }
    // The positions below are top left corners, so the caller's alignment is set aside. This also
    // switches off TA_UPDATECP, which would make ExtTextOut ignore x and y. It has to be put back
    // after the loop.
    const uint32_t oldAlign = SetTextAlign(TA_LEFT | TA_TOP);
    for (const QString& l : lines) {
        const int w = widthOf(l);
        int x = rect->left();
        if (format & DT_RIGHT)
            x = EdgeR(*rect) - w;
        else if (format & DT_CENTER)
            x = rect->left() + (width - w) / 2;
        ExtTextOut(x, y, (format & DT_NOCLIP) ? 0u : uint32_t(ETO_CLIPPED), (format & DT_NOCLIP) ? nullptr : rect, l);
        y += lineH;
    }
    SetTextAlign(oldAlign);
    return totalH;
}

bool DC::TextOut(int x, int y, const QString& text) { return ExtTextOut(x, y, 0, nullptr, text, {}); }

// Lays the run out in logical units, shifts it for the alignment, turns it about the reference
// point and maps it to the device. The result goes to the open bracket as outlines or else to
// DevText. Layout uses the font of MeasureFont, drawing the one of FontForDevice.
bool DC::ExtTextOut(int x, int y, uint32_t options, const QRect* rect, const QString& text, std::span<const int> dx)
{
    const QTransform t = LogicalToDevice();
    // With ETO_PDY the array holds pairs, an x and a y advance for each unit, so twice as many
    // entries are needed.
    const bool pdy = options & ETO_PDY;
    if (!dx.empty() && dx.size() < size_t(text.size()) * (pdy ? 2 : 1))
        return false;   // a short advance array would be read past its end

    QRectF devRect;
    if (rect)
        devRect = QRectF(DeviceRectOf(rect->left(), rect->top(), EdgeR(*rect), EdgeB(*rect)));
    // Done before the test for empty text, so a call without text can serve to fill a rectangle.
    if (rect && (options & ETO_OPAQUE) && !m_s.pathOpen)
        DevFillRegion(QRegion(devRect.toRect()), LogBrush::Solid(m_s.bkColor), R2_COPYPEN);
    if (text.isEmpty())
        return true;

    // Logical layout along the baseline.
    const LogicalMeasure lm = MeasureFont(m_s.font);
    const double ascent = lm.font->Ascent() / lm.k, descent = lm.font->Descent() / lm.k;
    std::vector<QPointF> off;   // logical offsets of each unit from the reference point
    off.reserve(size_t(text.size()));
    double ax = 0, ay = 0;
    std::vector<int> adv;
    if (dx.empty())
        adv = UnitAdvances(m_s.font, text, m_s.charExtra);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stored before the advance is added: the first unit sits at 0, and after the loop ax is
        // the length of the run.
        off.push_back({ax, ay});
        if (!dx.empty()) {
            ax += dx[size_t(i) * (pdy ? 2 : 1)];
            if (pdy)
                ay += dx[size_t(i) * 2 + 1];
        } else {
            ax += adv[size_t(i)];
        }
    }
    const double total = ax;
    // Right-to-left reading: the first unit stands at the run's right end.
    if ((options & ETO_RTLREADING) || (m_s.textAlign & TA_RTLREADING)) {
        if (!dx.empty()) {
            // Mirrors the run: advances 10, 20, 30 turn the offsets 0, 10, 30 into 50, 30, 0. The
            // loop must run forwards, since it reads the next offset before that one is changed.
            for (size_t i = 0; i < off.size(); ++i) {
                const double next = i + 1 < off.size() ? off[i + 1].x() : total;
                off[i].setX(total - next);
            }
        }
    }

    QPointF ref(x, y);
    if (m_s.textAlign & TA_UPDATECP)
        ref = QPointF(m_s.cur);
    double shiftX = 0;
    // The bits of TA_CENTER include those of TA_RIGHT, so this one mask isolates the horizontal
    // alignment. The mask with TA_BASELINE below does the same for the vertical one.
    switch (m_s.textAlign & TA_CENTER) {
    case TA_RIGHT: shiftX = -total; break;
    case TA_CENTER: shiftX = -total / 2; break;
    default: break;
    }
    // Vertical reference: the baseline sits below the top by the ascent, in the direction the
    // device shows as down (logical y may point up under a metric mapping).
    const double yDir = t.m22() < 0 ? -1.0 : 1.0;
    double shiftY = 0;
    switch (m_s.textAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: shiftY = -descent * yDir; break;
    default: shiftY = ascent * yDir; break;
    }
    // Escapement is in tenths of a degree, so 900 is a quarter turn.
    const double ang = (m_s.font.escapement / 10.0) * kPi / 180.0;
    // Escapement turns the run counterclockwise as seen on the device.
    const double ca = std::cos(ang), sa = std::sin(ang) * -yDir;
    // Turns an offset about the reference point, so alignment shifts are applied first and follow
    // the direction of the text.
    auto place = [&](double lx, double ly) { return QPointF(ref.x() + lx * ca - ly * sa, ref.y() + lx * sa + ly * ca); };

    std::vector<QPointF> devPos;
    devPos.reserve(off.size());
    for (const QPointF& o : off)
        devPos.push_back(t.map(place(o.x() + shiftX, o.y() * yDir + shiftY)));
    if (m_s.textAlign & TA_UPDATECP) {
        // The position moves past the run (GDI leaves it at the start for right alignment).
        if ((m_s.textAlign & TA_CENTER) == TA_LEFT) {
            // Moves along the turned baseline, so that the next run continues this one. Centred
            // text leaves the position alone.
            const QPointF e = place(total, 0);
            m_s.cur = {RoundI(e.x()), RoundI(e.y())};
        } else if ((m_s.textAlign & TA_CENTER) == TA_RIGHT) {
            const QPointF e = place(-total, 0);
            m_s.cur = {RoundI(e.x()), RoundI(e.y())};
        }
    }

    const CachedFontPtr devFont = FontForDevice(m_s.font);
    const double angleDeg = m_s.font.escapement / 10.0;
    // The number of positions tells DevText what to do: one for a whole run, or one per UTF-16
    // unit when the caller gave advances. The text is not empty at this point, so there is at
    // least one.
    if (dx.empty() && !m_s.pathOpen)
        devPos.resize(1);   // whole run, shaped

    if (m_s.pathOpen) {
        QPainterPath glyphs;
        QTransform rot;
        // Qt turns clockwise for positive angles on a device with y pointing down, while
        // escapement runs counterclockwise.
        rot.rotate(-angleDeg);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The high half has already drawn the pair, taken below as two units.
            if (text[i].isLowSurrogate())
                continue;
            const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QPainterPath g;
            g.addText(0, 0, devFont->Font(), text.mid(i, n));
            // The glyph is turned about its own origin first and moved to its place afterwards.
            // The other order would swing the position around the device origin.
            glyphs.addPath((rot * QTransform::fromTranslate(devPos[size_t(i)].x(), devPos[size_t(i)].y())).map(g));
        }
        AddToPath(glyphs, true);
        return true;
    }

    QRectF box;
    if (m_s.bkMode == OPAQUE) {
        const QPointF a = t.map(place(shiftX, shiftY - ascent * yDir));
        const QPointF b = t.map(place(shiftX + total, shiftY + descent * yDir));
        // The background box is filled in only for text that is not turned. In the other cases
        // DevText receives an empty box.
        if (m_s.font.escapement % 3600 == 0)
            box = QRectF(a, b).normalized();
    }
    DevText(text, devPos, devFont, angleDeg, box, (options & ETO_CLIPPED) && rect ? devRect : QRectF());
    return true;
}

// ---- Bitmaps ------------------------------------------------------------------------------------

bool DC::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, uint32_t rop)
{
    const QTransform t = LogicalToDevice();
    const QPointF a = t.map(QPointF(x, y)), b = t.map(QPointF(double(x) + w, double(y) + h));
    // These keep the sign that DeviceRectOf removes, so that mirroring can be recognised further
    // down.
    const double dw = b.x() - a.x(), dh = b.y() - a.y();
    const QRect dest = DeviceRectOf(x, y, int(std::clamp<int64_t>(int64_t(x) + w, INT32_MIN, INT32_MAX)),
                                    int(std::clamp<int64_t>(int64_t(y) + h, INT32_MIN, INT32_MAX)));
    if (dest.isEmpty())
        return true;
    const uint32_t code = (rop >> 16) & 0xFF;
    // The code is a truth table in which the source supplies bit 1 of the index. The source
    // matters if entries two apart differ. For 0xCC the halves are 0x33 and 0, so it is needed;
    // for 0xF0 both are 0x30, so it is not.
    const bool needsSrc = ((code >> 2) & 0x33) != (code & 0x33);
    if (!needsSrc) {
        DevBlt(dest, nullptr, rop);
        return true;
    }
    // Tested after the operations that need no source, so those work with a null picture.
    if (src.isNull() || sw == 0 || sh == 0)
        return false;
    // Source coordinates past any picture are cut back so the arithmetic below cannot overflow.
    constexpr int kSrcLim = 1 << 28;
    sx = std::clamp(sx, -kSrcLim, kSrcLim), sy = std::clamp(sy, -kSrcLim, kSrcLim);
    sw = std::clamp(sw, -kSrcLim, kSrcLim), sh = std::clamp(sh, -kSrcLim, kSrcLim);
    // Only the part of the destination that can show is sampled, so a huge stretch stays cheap.
    QRect vis = dest;
    if (m_devW > 0 && m_devH > 0)
        vis = vis.intersected(QRect(0, 0, m_devW, m_devH));
    if (m_s.clip)
        vis = vis.intersected(m_s.clip->boundingRect());
    if (vis.isEmpty())
        return true;
    // Limits the working picture to 67108864 pixels, before its memory is requested.
    if (int64_t(vis.width()) * vis.height() > (int64_t(1) << 26))
        return false;
    // Both pictures have the same 32-bit layout, so the loops can copy pixels straight from line
    // to line.
    const QImage s = src.convertToFormat(QImage::Format_RGB32);
    QImage scaled(vis.size(), QImage::Format_RGB32);
    // Mirroring: a negative source or destination extent flips that axis.
    const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // The ratio is taken from the full destination, not its visible part, so clipping does not
    // alter the scale.
    const double fx = double(std::abs(sw)) / dest.width(), fy = double(std::abs(sh)) / dest.height();
    // A negative extent reaches back from the given point: sx = 10 and sw = -4 cover the columns 6
    // to 9.
    const int64_t sx0 = sw < 0 ? int64_t(sx) + sw : sx, sy0 = sh < 0 ? int64_t(sy) + sh : sy;
    const int64_t asw = std::abs(int64_t(sw)), ash = std::abs(int64_t(sh));
    // The source column of each destination column, worked out once for all rows (-1: outside).
    const int srcW = s.width(), srcH = s.height(), visW = vis.width();
    std::vector<int> column(static_cast<size_t>(visW));
    for (int xx = 0; xx < visW; ++xx) {
        const int64_t dxx = int64_t(vis.left()) + xx - dest.left();
        // Samples at pixel centres. Two columns stretched to four are read at 0.25, 0.75, 1.25 and
        // 1.75, which gives columns 0, 0, 1, 1.
        int64_t sxx = int64_t(std::floor((double(dxx) + 0.5) * fx));
        if (flipX)
            sxx = asw - 1 - sxx;
        sxx += sx0;
        column[size_t(xx)] = sxx >= 0 && sxx < srcW ? int(sxx) : -1;
    }
    for (int yy = 0; yy < vis.height(); ++yy) {
        const int64_t dyy = int64_t(vis.top()) + yy - dest.top();
        int64_t syy = int64_t(std::floor((double(dyy) + 0.5) * fy));
        if (flipY)
            syy = ash - 1 - syy;
        syy += sy0;
        QRgb* out = reinterpret_cast<QRgb*>(scaled.scanLine(yy));
        // Rows outside the source come out as opaque black, as do the columns marked -1.
        if (syy < 0 || syy >= srcH) {
            std::fill(out, out + visW, 0xFF000000u);
            continue;
        }
        const QRgb* in = reinterpret_cast<const QRgb*>(s.constScanLine(int(syy)));
        for (int xx = 0; xx < visW; ++xx) {
            const int c = column[size_t(xx)];
            out[xx] = c >= 0 ? (in[c] | 0xFF000000u) : 0xFF000000u;
        }
    }
    // Empty when the extent exceeds the picture, which rules out averaging and also keeps the
    // casts to int within range.
    const QRect srcRect = asw <= s.width() && ash <= s.height() ? QRect(int(sx0), int(sy0), int(asw), int(ash)) : QRect();
    // Averaging needs the source area to lie wholly in the picture. It scales the full destination
    // before cutting out the visible part, so that size is limited to 16777216 pixels. Otherwise
    // the sampled picture stays.
    if (m_s.stretchMode == HALFTONE && (asw > dest.width() || ash > dest.height()) && !srcRect.isEmpty() &&
        s.rect().contains(srcRect) && int64_t(dest.width()) * dest.height() <= (int64_t(1) << 24)) {
        // Shrinking in halftone mode averages instead of dropping rows.
        QImage sm = s.copy(srcRect).mirrored(flipX, flipY).scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled = sm.copy(vis.translated(-dest.topLeft())).convertToFormat(QImage::Format_RGB32);
    }
    DevBlt(vis, &scaled, rop);
    return true;
}

bool DC::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop)
{
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool DC::BitBlt(int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop)
{
    QImage* img = src.TargetImage();
    // The source rectangle is in the source context's logical units.
    QPoint p[2] = {{sx, sy}, {sx + w, sy + h}};
    // Both corners are mapped, so the source extent follows the source's own scale and may come
    // out negative, which StretchBlt treats as mirroring.
    src.LPtoDP(p);
    // A source without an image still allows operations that use just the pattern and destination;
    // StretchBlt refuses the others.
    if (!img)
        return StretchBlt(x, y, w, h, QImage(), 0, 0, 0, 0, rop);
    // A deep copy, so that copying within one image does not read pixels it has just written.
    const QImage copy = img->copy();
    // The extent is the second corner less the first, so 10 and 30 give 20. The inner limit avoids
    // negating INT32_MIN, which has no positive counterpart.
    return StretchBlt(x, y, w, h, copy, p[0].x(), p[0].y(), Sum(p[1].x(), -std::max(p[0].x(), -INT32_MAX)),
                      Sum(p[1].y(), -std::max(p[0].y(), -INT32_MAX)), rop);
}

int DC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QImage& src, uint32_t rop)
{
    if (src.isNull())
        return 0;
    // The source rectangle counts rows from the bottom of the picture, as a bottom-up DIB does.
    const int64_t top = int64_t(src.height()) - sy - sh;
    // For a picture 100 rows high, sy = 0 and sh = 30 start at row 70 from the top. The sum is
    // taken in 64 bits and cut to the limit that StretchBlt uses.
    const int t = int(std::clamp<int64_t>(top, -(1 << 28), 1 << 28));
    return StretchBlt(x, y, w, h, src, sx, t, sw, sh, rop) ? int(std::min<int64_t>(std::abs(int64_t(sh)), INT32_MAX)) : 0;
}

bool DC::GdiComment(std::span<const uint8_t>) { return true; }
// Only MFCOMMENT is understood and passed on; for other codes 0 reports that the escape is not
// supported.
int DC::Escape(int escape, std::span<const uint8_t> in)
{
    if (escape == MFCOMMENT)
        return GdiComment(in) ? 1 : 0;
    return 0;
}

// ---- GDI+-style ---------------------------------------------------------------------------------

void DC::SetSmoothing(bool on) { m_s.smoothing = on; }

void DC::GpDrawPath(const QPainterPath& logical, const GpPen& pen)
{
    const QTransform t = LogicalToDevice();
    const QPainterPath dev = t.map(logical);
    // The path is mapped first and stroked on the device, so the pen keeps one width in all
    // directions. That width uses the geometric mean of the two scales: 2 and 8 give 4.
    const double scale = std::sqrt(std::abs(t.determinant()));
    QPen p(pen.color);
    p.setWidthF(std::max(0.0, pen.width * scale));
    p.setCapStyle(pen.cap);
    p.setJoinStyle(pen.join);
    p.setMiterLimit(pen.miterLimit);
    if (pen.dash == Qt::CustomDashLine && !pen.dashPattern.empty()) {
        QList<qreal> d(pen.dashPattern.begin(), pen.dashPattern.end());
        // Qt expects dashes and gaps in pairs, so an odd pattern repeats its last entry: 3, 1, 2
        // becomes 3, 1, 2, 2. A custom dash without a pattern is drawn solid.
        if (d.size() % 2)
            d.append(d.back());
        p.setDashPattern(d);
    } else {
        p.setStyle(pen.dash == Qt::CustomDashLine ? Qt::SolidLine : pen.dash);
    }
    // A bracket records the outline without closing its figures, and the pen is not kept.
    if (m_s.pathOpen) {
        AddToPath(dev, false);
        return;
    }
    DevGpPath(dev, &p, nullptr);
}

void DC::GpFillPath(const QPainterPath& logical, const QBrush& brush)
{
    const QTransform t = LogicalToDevice();
    const QPainterPath dev = t.map(logical);
    if (m_s.pathOpen) {
        AddToPath(dev, true);
        return;
    }
    QBrush b(brush);
    // Patterns, gradients and textures are carried through the mapping, so they scale and turn
    // with the shape. A plain colour has nothing to transform.
    if (b.style() != Qt::SolidPattern && b.style() != Qt::NoBrush)
        b.setTransform(b.transform() * t);
    DevGpPath(dev, nullptr, &b);
}

LogBrush StockBrush(int i)
{
    switch (i) {
    case LTGRAY_BRUSH: return LogBrush::Solid(0xC0C0C0);
    case GRAY_BRUSH: return LogBrush::Solid(0x808080);
    case DKGRAY_BRUSH: return LogBrush::Solid(0x404040);
    case BLACK_BRUSH: return LogBrush::Solid(0);
    case NULL_BRUSH: return LogBrush::Null();
    // Unknown numbers also give the white brush; StockPen answers them with a black pen and
    // StockFont with the bold font.
    default: return LogBrush::Solid(0xFFFFFF);
    }
}

LogPen StockPen(int i)
{
    switch (i) {
    case WHITE_PEN: return LogPen::Solid(0xFFFFFF);
    case NULL_PEN: return LogPen::Null();
    default: return LogPen::Solid(0);
    }
}

LogFont StockFont(int i)
{
    LogFont f;
    f.charSet = HANGUL_CHARSET;
    switch (i) {
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT:
        // A positive height is that of the character cell, while a negative one, as in the next
        // case, is the em height.
        f.height = 16;
        f.pitchAndFamily = FIXED_PITCH | FF_MODERN;
        f.faceName = QStringLiteral("굴림체");
        break;
    case DEFAULT_GUI_FONT:
        f.height = -12;
        f.faceName = QStringLiteral("굴림");
        break;
    default:
        f.height = 16;
        f.weight = FW_BOLD;
        f.faceName = QStringLiteral("굴림");
        break;
    }
    return f;
}

// A null source rectangle means the whole picture. The image is drawn even while a path bracket is
// open.
void DC::GpDrawImage(const QImage& img, const QRectF& logicalDest, const QRectF& srcRect, double opacity)
{
    if (img.isNull())
        return;
    const QRectF dev = LogicalToDevice().mapRect(logicalDest);
    DevGpImage(img, dev, srcRect.isNull() ? QRectF(img.rect()) : srcRect, opacity);
}

// ---- Raster operation arithmetic -----------------------------------------------------------------

uint32_t DC::Rop3(uint32_t p, uint32_t s, uint32_t d, uint32_t rop)
{
    const uint32_t code = (rop >> 16) & 0xFF;
    // Shortcuts for common codes; the loop below would give the same results.
    switch (code) {
    case 0xCC: return s;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0x5A: return p ^ d;
    default: break;
    }
    // Generic: each set bit of the code selects one combination of pattern, source and destination.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        // Bit i stands for one combination, with pattern as 4, source as 2 and destination as 1.
        // Code 0xC0 sets bits 6 and 7, so p & s & ~d joined with p & s & d gives p & s.
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

uint32_t DC::Rop2(uint32_t pen, uint32_t dst, int rop2)
{
    // The raster mode less one is a truth table of four bits. R2_COPYPEN is 13, so the table is
    // 1100 in binary; bits 2 and 3 give pen & ~dst joined with pen & dst, which is the pen.
    const uint32_t table = uint32_t(rop2 - 1) & 0xF;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(table & (1u << i)))
            continue;
        r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dst : ~dst);
    }
    return r;
}

} // namespace fw
