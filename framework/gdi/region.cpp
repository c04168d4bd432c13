// Regions in device pixels.
#include "framework/gdi/dc.h"

#include <QPolygon>

#include <algorithm>

namespace fw {

namespace {

// Coordinates beyond this are clamped: a damaged file must not make a region of millions of rows.
constexpr int kLimit = 1 << 16;

// Moves a coordinate into -65536..65536 instead of rejecting it, so 70000 becomes 65536 and a
// shape far outside flattens against the limit. The shape builders below pass their points or
// edges through it before QRegion sees them.
int Clamp(int v) { return std::clamp(v, -kLimit, kLimit); }

// A fillMode other than WINDING counts as odd-even.
QRegion PolygonRegion(std::span<const QPoint> pts, int fillMode)
{
    QPolygon poly;
    poly.reserve(qsizetype(pts.size()));
    for (const QPoint& p : pts)
        poly << QPoint(Clamp(p.x()), Clamp(p.y()));
    return QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

} // namespace

// Takes the corners in either order and leaves out the right and bottom edges: Rect(10, 0, 2, 5)
// covers x 2 to 9 and y 0 to 4.
Region Region::Rect(int l, int t, int r, int b)
{
    l = Clamp(l), t = Clamp(t), r = Clamp(r), b = Clamp(b);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Tested after clamping, because two edges beyond the same limit become equal and leave
    // nothing.
    if (l == r || t == b)
        return Region();
    return Region(QRegion(QRect(l, t, r - l, b - t)));
}

Region Region::Ellipse(int l, int t, int r, int b)
{
    l = Clamp(l), t = Clamp(t), r = Clamp(r), b = Clamp(b);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (l == r || t == b)
        return Region();
    return Region(QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse));
}

Region Region::Polygon(std::span<const QPoint> pts, int fillMode)
{
    if (pts.size() < 3)
        return Region();
    return Region(PolygonRegion(pts, fillMode));
}

Region Region::PolyPolygon(std::span<const QPoint> pts, std::span<const int> counts, int fillMode)
{
    QRegion out;
    size_t at = 0;
    for (int n : counts) {
        // One bad count drops the whole result, not just its polygon. at never exceeds pts.size(),
        // so the subtraction cannot wrap.
        if (n < 0 || size_t(n) > pts.size() - at)
            return Region();
        // Shorter polygons enclose no area, but at still moves past their points to keep later
        // ones aligned.
        if (n >= 3) {
            QRegion one = PolygonRegion(pts.subspan(at, size_t(n)), fillMode);
            // Without WINDING, a square inside a larger one cuts a hole; with it, the two merge.
            out = fillMode == WINDING ? out.united(one) : out.xored(one);
        }
        at += size_t(n);
    }
    return Region(out);
}

// Each result is computed before it is assigned, so a or b may be this region itself. RGN_COPY
// ignores b, and an unknown mode leaves the region as it was.
int Region::Combine(const Region& a, const Region& b, int mode)
{
    switch (mode) {
    case RGN_AND: m_rgn = a.m_rgn.intersected(b.m_rgn); break;
    case RGN_OR: m_rgn = a.m_rgn.united(b.m_rgn); break;
    case RGN_XOR: m_rgn = a.m_rgn.xored(b.m_rgn); break;
    case RGN_DIFF: m_rgn = a.m_rgn.subtracted(b.m_rgn); break;
    case RGN_COPY: m_rgn = a.m_rgn; break;
    default: return RGN_ERROR;
    }
    return Kind();
}

int Region::Kind() const
{
    if (m_rgn.isEmpty())
        return NULLREGION;
    return m_rgn.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace fw
