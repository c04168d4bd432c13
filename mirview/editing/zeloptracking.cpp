// What the tracking outline of a connector asks of the operation object: page and device
// conversions and the route of a connector being drawn or re-attached.
#include "editing/zelop.h"

#include <algorithm>

#include "drawing/geomhelpers.h"
#include "drawing/linker.h"
#include "model/frame.h"
#include "shapes/template.h"

// Converts pointer positions to page units and works out the elbow route of a connector while it
// is drawn or one end is dragged. RouteConnector computes on a temporary TCLinker and hands back
// points relative to the top left of their box, plus that corner in page units. A false result
// means there is no route to draw.
TPoint TCZelOp::DeviceToPagePoint(TCPage* page, QPoint p)
{
    TPoint point{p.x(), p.y()};
    DeviceToPagePoint(static_cast<const TCPage*>(page), point);
    return point;
}

// Returns device pixels, whereas the overload taking a const TCPage* returns document units, so
// the constness of the pointer decides the unit.
QPoint TCZelOp::PageOrigin(TCPage* page)
{
    int x = 0, y = 0;
    PageToDeviceXY(page, x, y);
    return {x, y};
}

bool TCZelOp::RouteConnector(const TCTrackingLink& link, TPoint from, TPoint to, bool newConnector,
                             std::vector<TPoint>& route, TPoint& boxTopLeft)
{
    TCLinker temp;
    if (newConnector) {
        TRect r{from.x, from.y, to.x, to.y};
        ClampRectToPage(link.page, r);
        r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
        // Dragging from (5000, 3000) to (2000, 4000) gives the corner (2000, 3000) and the
        // relative ends (3000, 0) and (0, 1000).
        temp.RouteElbows(TruncToInt(double(from.x) - r.left), TruncToInt(double(from.y) - r.top),
                         TruncToInt(double(to.x) - r.left), TruncToInt(double(to.y) - r.top), false);
        route = temp.CopyPoints();
        boxTopLeft = {r.left, r.top};
        return !route.empty();
    }
    if (!link.connector || link.connector->m_type != TCFrame::kConnector)
        return false;
    auto* own = dynamic_cast<TCLinker*>(link.connector->GetContent());
    if (!own)
        return false;
    temp.CopyRouting(*own);
    if (temp.m_points.empty())
        return false;
    // The copied points are relative to the connector's frame, while the dragged end is in page
    // units; routing needs both in one system.
    for (TPoint& p : temp.m_points)
        FrameToPagePoint(link.connector, p);
    TPoint end = to;
    if (TCFrame* target = link.target) {
        // The end goes to the mark or site under the pointer, within 3 pixels of the view.
        const int32_t tolerance = DeviceToDocX(3);
        TPoint local = to;
        PageToFramePoint(target, local);
        bool snapped = false;
        if (target->m_type >= TCFrame::kRectangle && target->m_type <= TCFrame::kEllipse)
            snapped = TCDrawObj::HitConnectionMark(local, *target, tolerance) >= 0;
        else if (TCTemplate* shape = ShapeOfFrame(target))
            snapped = shape->SnapToSite(local, tolerance) != 0;
        if (snapped) {
            FrameToPagePoint(target, local);
            end = local;
        }
    }
    // With endIndex 0 the first point moves and the last stays. The fixed one is copied before
    // temp is routed again.
    const TPoint fixed = link.endIndex == 0 ? temp.m_points.back() : temp.m_points.front();
    if (link.endIndex == 0)
        temp.RouteElbows(end.x, end.y, fixed.x, fixed.y, false);
    else
        temp.RouteElbows(fixed.x, fixed.y, end.x, end.y, false);
    route = temp.CopyPoints();
    const TRect box = BoxOfPoints(route.data(), route.size());
    for (TPoint& p : route)
        p = {TruncToInt(double(p.x) - box.left), TruncToInt(double(p.y) - box.top)};
    boxTopLeft = {box.left, box.top};
    return !route.empty();
}
