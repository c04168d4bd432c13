/*
 * Turns an outline record into a flat list of points plus a count per figure, then into a painter
 * path. The counts are validated once, on reading, so the later steps can step through the points
 * without checking again. Scaling changes only the points, never the counts.
 */
#include "outlinerec.h"

#include "framework/gdi/muldiv.h"

namespace pic {

std::optional<Figures> FiguresOf(const tagIMGOUTLINE* outline)
{
    if (!outline || outline->nCount <= 0)
        return std::nullopt;
    Figures f;
    const auto pts = outline->ptPoints;
    if (outline->nFigureCounts.empty()) {
        const size_t n = std::min(size_t(outline->nCount), pts.size());
        if (n == 0)
            return std::nullopt;
        f.counts.push_back(int(n));
        f.points.assign(pts.begin(), pts.begin() + std::ptrdiff_t(n));
        return f;
    }
    size_t at = 0;
    const size_t figures = std::min(size_t(outline->nCount), outline->nFigureCounts.size());
    for (size_t i = 0; i < figures; ++i) {
        const int32_t c = outline->nFigureCounts[i];
        // Since at never exceeds the number of points, the subtraction cannot wrap. Figures
        // accepted before a bad count are kept.
        if (c <= 0 || size_t(c) > pts.size() - at)
            break;
        f.counts.push_back(c);
        f.points.insert(f.points.end(), pts.begin() + std::ptrdiff_t(at), pts.begin() + std::ptrdiff_t(at + size_t(c)));
        at += size_t(c);
    }
    if (f.counts.empty())
        return std::nullopt;
    return f;
}

std::optional<Figures> PixelFiguresOf(const tagIMGEFFECT* effect, int width, int height)
{
    if (!effect)
        return std::nullopt;
    auto f = FiguresOf(effect->pOutline);
    // Pixel outlines return before the frame is looked at, so an empty frame does not reject them.
    if (!f || effect->bOutlineInPixels)
        return f;
    const tagRECT32& fr = effect->rcFrame;
    if (fr.right == fr.left || fr.bottom == fr.top)
        return std::nullopt;
    // With a frame from 100 to 300 and a width of 50, x = 200 becomes 100 * 50 / 200 = 25.
    for (QPoint& p : f->points)
        p = QPoint(fw::MulDiv(p.x() - fr.left, width, fr.right - fr.left), fw::MulDiv(p.y() - fr.top, height, fr.bottom - fr.top));
    return f;
}

// Every count must be at least 1, as FiguresOf ensures, because the first point is read
// unconditionally.
QPainterPath PathOf(const Figures& figures, bool bezier)
{
    QPainterPath path;
    size_t at = 0;
    for (int count : figures.counts) {
        const QPoint* pts = figures.points.data() + at;
        at += size_t(count);
        path.moveTo(pts[0]);
        if (bezier) {
            int i = 1;
            // Points short of a full group are dropped: a count of 6 gives one cubic from points 0
            // to 3, then the closing line.
            for (; i + 2 < count; i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        } else {
            for (int i = 1; i < count; ++i)
                path.lineTo(pts[i]);
        }
        path.closeSubpath();
    }
    return path;
}

} // namespace pic
