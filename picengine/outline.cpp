// An auto-shape's outline, one figure per call, as a path that clips a picture: lines stay
// lines, and each run of Bézier points after its start point becomes cubic segments.
#include <QPainterPath>

#include "imgfx.h"

namespace {

// A run of Bézier points with the point it starts from; cubic segments in groups of three, a
// short remainder as lines.
void AddCurve(QPainterPath& path, std::vector<QPoint>& curve)
{
    if (curve.size() < 2) {
        curve.clear();
        return;
    }
    if (path.elementCount() == 0 || path.currentPosition() != QPointF(curve[0]))
        path.moveTo(curve[0]);
    size_t i = 1;
    for (; i + 2 < curve.size(); i += 3)
        path.cubicTo(curve[i], curve[i + 1], curve[i + 2]);
    for (; i < curve.size(); ++i)
        path.lineTo(curve[i]);
    curve.clear();
}

} // namespace

int CImgFX::MakeOutline(fw::DC*, QPainterPath& path, int& index, const tagDRAWSHAPE* shape)
{
    if (!shape || !shape->pPath || index < 0)
        return 1;
    const tagSHAPEPATH& sp = *shape->pPath;
    const int count = sp.Count();
    uint8_t prev = index == 0 || index > count ? kPathMove : sp.byTypes[size_t(index - 1)];
    const QPoint* last = nullptr;
    bool moved = false;
    std::vector<QPoint> curve;
    for (; index < count; ++index) {
        const QPoint& p = sp.ptPoints[size_t(index)];
        switch (sp.byTypes[size_t(index)]) {
        case kPathMove:
            AddCurve(path, curve);
            if (moved)
                return 0;
            moved = true;
            path.moveTo(p);
            prev = kPathMove;
            last = &p;
            break;
        case kPathLine:
            AddCurve(path, curve);
            if (last) {
                if (path.elementCount() == 0 || path.currentPosition() != QPointF(*last))
                    path.moveTo(*last);
                path.lineTo(p);
            }
            prev = kPathLine;
            last = &p;
            break;
        case kPathBezier:
            if (prev != kPathBezier) {
                curve.clear();
                if (last)
                    curve.push_back(*last);
            }
            curve.push_back(p);
            prev = kPathBezier;
            last = &p;
            break;
        case kPathClose:
            if (!curve.empty()) {
                curve.push_back(p);
                AddCurve(path, curve);
            } else if (last) {
                if (path.elementCount() == 0 || path.currentPosition() != QPointF(*last))
                    path.moveTo(*last);
                path.lineTo(p);
            }
            path.closeSubpath();
            ++index;
            return 0;
        default:
            break; // a line or Bézier point with the close flag is not part of the outline
        }
    }
    AddCurve(path, curve);
    return 1;
}
