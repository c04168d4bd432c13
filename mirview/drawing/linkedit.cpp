// Connector editing: handle drags with and without snapping to shapes' sites, attaching and
// releasing ends, following moved shapes, carrying shapes that wait to be relinked, and the hit
// test of the segments. The editing operations take page units and leave the route in frame units
// with the frame fitted to it.
#include "drawing/linker.h"

#include <algorithm>

#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "shapes/template.h"

// Either end handle rebuilds the whole route from the opposite end. A handle i between them owns
// the segment from point i to point i + 1: with six points the end handle is 4 and handles 1 to 3
// slide segments, so both indexed points exist.
void TCLinker::MoveHandle(const TPoint& point, int handle)
{
    const int n = int(m_points.size());
    const int last = GetLastHandleIndex();
    if (n == 0 || handle < 0 || handle > last)
        return;
    if (handle == 0) {
        const TPoint end = m_points.back();
        RouteElbows(point.x, point.y, end.x, end.y, false);
        return;
    }
    if (handle == last) {
        const TPoint start = m_points.front();
        RouteElbows(start.x, start.y, point.x, point.y, false);
        return;
    }
    // A middle segment slides across its own direction.
    TPoint& a = m_points[size_t(handle)];
    TPoint& b = m_points[size_t(handle) + 1];
    // Both points take the same coordinate, which keeps the segment straight while its two
    // neighbours stretch. A vertical segment at x 300 dragged to (450, 90) goes to x 450 and
    // ignores the 90. A zero-length segment counts as vertical, and a slanted one stays put.
    if (a.x == b.x)
        a.x = b.x = point.x;
    else if (a.y == b.y)
        a.y = b.y = point.y;
    // The rectangle is only widened here, never shrunk; where FitFrameToRoute follows, it replaces
    // the result with the exact box.
    TRect& r = m_frameRect;
    for (size_t i = 1; i < m_points.size(); ++i) {
        r.left = std::min(r.left, m_points[i].x), r.top = std::min(r.top, m_points[i].y);
        r.right = std::max(r.right, m_points[i].x), r.bottom = std::max(r.bottom, m_points[i].y);
    }
    m_corners[0] = {r.left, r.top};
    m_corners[1] = {r.right, r.top};
    m_corners[2] = {r.right, r.bottom};
    m_corners[3] = {r.left, r.bottom};
}

// Converts the points in place, so they must go through FitFrameToRoute before they are read as
// frame units again.
void TCLinker::RouteToPage(TCFrame& frame)
{
    for (TPoint& p : m_points)
        FrameToPagePoint(&frame, p);
}

void TCLinker::FitFrameToRoute(TCFrame& frame, bool updateOffset)
{
    // The box has to be taken while the points are still page units, and the frame needs its new
    // rectangle before the points are converted back against it.
    const TRect box = BoxOfPoints(m_points.data(), m_points.size());
    frame.SetFrameRect(box, true);
    if (updateOffset)
        frame.UpdateRelativeOffset();
    for (TPoint& p : m_points)
        PageToFramePoint(&frame, p);
    TRect local = box;
    PageToFrameRect(&frame, local);
    m_frameRect = local;
    m_corners[0] = {local.left, local.top};
    m_corners[1] = {local.right, local.top};
    m_corners[2] = {local.right, local.bottom};
    m_corners[3] = {local.left, local.bottom};
}

// Changes the attachment and newPoint but not the route, which is the caller's job. The first
// shape in list order that accepts the point wins. When the walk reaches the shape the end is
// attached to, it lets go first and may then snap to that same shape again, perhaps at another
// site.
void TCLinker::SnapEndWithin(TCFrame& frame, const TPoint& current, TPoint& newPoint, int handle, int32_t tolerance)
{
    const int last = GetLastHandleIndex();
    if (handle != 0 && handle != last)
        return;
    int32_t& own = handle == 0 ? m_startFrameId : m_endFrameId;
    const int32_t other = handle == 0 ? m_endFrameId : m_startFrameId;
    // A copy is needed because own is cleared or overwritten during the walk while frames are
    // still compared with the old id.
    const int32_t attached = own;
    // An attached end that has not moved keeps its attachment. A free end is still probed, which
    // ConnectFreeEnds relies on when its offset is zero.
    if (attached != 0 && newPoint == current)
        return;
    bool found = false;
    ForEachFrameOnPage(frame, [&](TCFrame& f) {
        TCTemplate* shape = ShapeOfFrame(&f);
        // The walk cannot be stopped from here, so found turns the remaining calls into no-ops.
        // Skipping the shape that holds the other end keeps a snap from putting both ends on one
        // shape.
        if (found || !shape || shape->IsLinkExcluded() || &f == &frame || (other != 0 && f.m_id == other))
            return;
        if (attached != 0 && f.m_id == attached) {
            shape->DetachConnector(frame.m_id);
            if (m_startFrameId == attached)
                m_startFrameId = 0;
            if (m_endFrameId == attached)
                m_endFrameId = 0;
        }
        TPoint p = newPoint;
        PageToFramePoint(&f, p);
        shape->SetHoverSite(-1);
        if (!shape->SnapToSite(p, tolerance))
            return;
        found = true;
        // Both the id and the side must be recorded before the route is built: RouteElbows picks a
        // side of its own for an end whose frame id is 0.
        const int32_t side = shape->AttachConnectorAt(frame, p.x, p.y);
        own = f.m_id;
        FrameToPagePoint(&f, p);
        newPoint = p;
        SetSide(side, handle);
    });
}

void TCLinker::SnapEnd(TCFrame& frame, const TPoint& current, TPoint& newPoint, int handle)
{
    SnapEndWithin(frame, current, newPoint, handle, kSnapDistance);
}

void TCLinker::SnapEndInView(TCZelOp* op, TCFrame& frame, const TPoint& current, TPoint& newPoint, int handle)
{
    SnapEndWithin(frame, current, newPoint, handle, op ? op->DeviceToDocX(3) : kSnapDistance);
}

void TCLinker::MoveHandleWithSnap(TCZelOp* op, TCFrame& frame, TPoint point, int handle, int32_t tolerance)
{
    const int n = int(m_points.size());
    if (handle < 0 || handle >= n)
        return;
    RouteToPage(frame);
    const int last = GetLastHandleIndex();
    // Snapping goes before MoveHandle because it may shift the point and sets the id and side the
    // route is built from. It compares page positions, so RouteToPage has to come earlier still.
    if (handle == 0 || handle == last)
        SnapEndWithin(frame, handle == 0 ? m_points.front() : m_points.back(), point, handle, tolerance);
    (void)op;
    MoveHandle(point, handle);
    FitFrameToRoute(frame, true);
}

void TCLinker::MoveHandleInFrame(TCFrame& frame, TPoint point, int handle)
{
    MoveHandleWithSnap(nullptr, frame, point, handle, kSnapDistance);
}

void TCLinker::MoveHandleInView(TCZelOp* op, TCFrame& frame, TPoint point, int handle)
{
    MoveHandleWithSnap(op, frame, point, handle, op ? op->DeviceToDocX(3) : kSnapDistance);
}

void TCLinker::MoveVertex(void* op, TCFrame* frame, const TPoint& pagePoint, int index)
{
    if (!frame)
        return;
    if (op)
        MoveHandleInView(static_cast<TCZelOp*>(op), *frame, pagePoint, index);
    else
        MoveHandleInFrame(*frame, pagePoint, index);
}

// Only the shapes are told here; the two frame ids held by this connector keep their values.
void TCLinker::DetachFromAllShapes(TCFrame& frame)
{
    ForEachFrameOnPage(frame, [&](TCFrame& f) {
        if (TCTemplate* shape = ShapeOfFrame(&f))
            shape->DetachConnector(frame.m_id);
    });
}

void TCLinker::ConnectFreeEnds(TCZelOp* op, TCFrame& frame, const TRect& newRect)
{
    TRect own = m_frameRect;
    FrameToPageRect(&frame, own);
    // The offset is how far the route's box has to travel: a box at left 1000 with newRect at left
    // 1200 gives dx 200, and a free end at x 1000 is then probed at x 1200.
    const int32_t dx = TruncToInt(double(newRect.left) - own.left), dy = TruncToInt(double(newRect.top) - own.top);
    // Shapes are carried first, so the free ends are tested against the places where those shapes
    // have come to stand.
    CarryAttachedShapes(op, frame, dx, dy);
    if (m_points.empty())
        return;
    // Only the attachment is made here; the route stays as it is.
    auto attach = [&](TPoint current, int handle) {
        FrameToPagePoint(&frame, current);
        TPoint moved{TruncToInt(double(current.x) + dx), TruncToInt(double(current.y) + dy)};
        SnapEndInView(op, frame, current, moved, handle);
    };
    if (m_startFrameId == 0)
        attach(m_points.front(), 0);
    if (m_endFrameId == 0)
        attach(m_points.back(), GetLastHandleIndex());
}

// Shifts the frame of each shape that waits to be relinked and holds an end of this connector,
// unless the moved end already meets its site. With dx 100, an end at (500, 300) is expected at
// (600, 300): a site still at (500, 300) brings the shape along, one at (600, 300) leaves it
// alone.
void TCLinker::CarryAttachedShapes(TCZelOp* op, TCFrame& frame, int32_t dx, int32_t dy)
{
    if ((dx == 0 && dy == 0) || m_points.empty())
        return;
    TPoint start = m_points.front(), end = m_points.back();
    FrameToPagePoint(&frame, start);
    FrameToPagePoint(&frame, end);
    auto moved = [&](const TPoint& p) { return TPoint{TruncToInt(double(p.x) + dx), TruncToInt(double(p.y) + dy)}; };
    ForEachFrameOnPage(frame, [&](TCFrame& f) {
        TCTemplate* shape = ShapeOfFrame(&f);
        if (!shape || shape->IsLinkExcluded() || !shape->IsRelinkPending())
            return;
        TPoint site;
        if (!shape->GetConnectorSitePoint(frame.m_id, site))
            return;
        FrameToPagePoint(&f, site);
        const bool carry = (f.m_id == m_startFrameId && !(moved(start) == site))
                           || (f.m_id == m_endFrameId && !(moved(end) == site));
        if (!carry)
            return;
        CZelDoc* doc = f.GetDocument();
        // Invalidated once before and once after the move, so that both the old and the new area
        // are repainted.
        InvalidateFrameArea(doc, &f);
        f.SetFrameRect({moved({f.m_rect.left, f.m_rect.top}).x, moved({f.m_rect.left, f.m_rect.top}).y,
                        moved({f.m_rect.right, f.m_rect.bottom}).x, moved({f.m_rect.right, f.m_rect.bottom}).y},
                       true);
        f.UpdateRelativeOffset();
        InvalidateFrameArea(doc, &f);
        shape->FollowConnectors(op, f, frame.m_id);
        // Clearing the flag keeps a later call from shifting the same shape a second time.
        shape->SetRelinkPending(0);
        if (FlowServices().offsetFrameText)
            FlowServices().offsetFrameText(doc, &f, dx, dy, 0);
    });
}

void TCLinker::Follow(TCZelOp* op, TCFrame& frame, int32_t shapeId, const TPoint& pagePoint, int32_t side)
{
    // Free ends carry id 0, so without this test a zero id would match them and drag them along.
    if (shapeId == 0)
        return;
    CZelDoc* doc = frame.GetDocument();
    InvalidateFrameArea(doc, &frame);
    auto move = [&](int handle) {
        if (op)
            MoveHandleInView(op, frame, pagePoint, handle);
        else
            MoveHandleInFrame(frame, pagePoint, handle);
    };
    // The end takes the site's side before it is routed to it.
    if (shapeId == m_startFrameId) {
        m_startSide = side;
        move(0);
        // The move can snap the end elsewhere or re-choose its side, so the caller's side is
        // written again afterwards.
        m_startSide = side;
    }
    // Not an else: both ends may be attached to the same shape. The last handle is looked up only
    // now because the first move may have changed the number of points.
    if (shapeId == m_endFrameId) {
        m_endSide = side;
        move(GetLastHandleIndex());
        m_endSide = side;
    }
    InvalidateFrameArea(doc, &frame);
}

void TCLinker::FollowShape(TCFrame& frame, int32_t shapeId, const TPoint& pagePoint, int32_t side)
{
    Follow(nullptr, frame, shapeId, pagePoint, side);
}

void TCLinker::FollowShapeInView(TCZelOp* op, TCFrame& frame, int32_t shapeId, const TPoint& pagePoint, int32_t side)
{
    Follow(op, frame, shapeId, pagePoint, side);
}

bool TCLinker::AttachEnd(TCFrame& shapeFrame, int siteIndex, TCFrame& connectorFrame, int which)
{
    TCTemplate* shape = ShapeOfFrame(&shapeFrame);
    TPoint site;
    if (!shape || !shape->GetSitePoint(site, siteIndex))
        return false;
    FrameToPagePoint(&shapeFrame, site);
    // The shape lists the site's side, by which it finds the end again when it moves.
    const int32_t side = shape->GetSiteSide(siteIndex);
    shape->AddAttachment(connectorFrame.m_id, side);
    const int handle = which == 0 ? 0 : GetLastHandleIndex();
    // Side and id are in place before MoveHandle, so the new route leaves or enters by the site's
    // side.
    SetSide(side, handle);
    (which == 0 ? m_startFrameId : m_endFrameId) = shapeFrame.m_id;
    // Without a route the attachment alone is recorded, and that counts as success.
    if (m_points.empty())
        return true;
    RouteToPage(connectorFrame);
    MoveHandle(site, handle);
    FitFrameToRoute(connectorFrame, false);
    return true;
}

void TCLinker::TrackHandle(TCZelOp* op, TCFrame& connectorFrame, TCFrame* target, const TPoint& point, int handle,
                           int siteIndex)
{
    (void)op;
    const int n = int(m_points.size());
    const int last = GetLastHandleIndex();
    if (handle < 0 || handle >= n || handle > last)
        return;
    RouteToPage(connectorFrame);
    if (handle == 0 || handle == last) {
        int32_t& own = handle == 0 ? m_startFrameId : m_endFrameId;
        const int32_t other = handle == 0 ? m_endFrameId : m_startFrameId;
        const TPoint current = handle == 0 ? m_points.front() : m_points.back();
        // The end keeps its attachment while the cursor rests exactly on it.
        if (own != 0 && current == point)
            return;
        // A target that already holds the other end is ignored and the end keeps its id and side;
        // with no target at all the end becomes free, and RouteElbows picks its side.
        if (target && !(other != 0 && target->m_id == other)) {
            if (own == target->m_id)
                own = 0;
            // Sites run left, top, right, bottom and repeat every four. The double modulo keeps
            // negative indexes in range: 5 gives 1, the top, and -1 gives 3, the bottom.
            static constexpr int32_t kSideOfSite[4] = {kLeft, kTop, kRight, kBottom};
            own = target->m_id;
            SetSide(kSideOfSite[((siteIndex % 4) + 4) % 4], handle);
        } else if (!target) {
            own = 0;
        }
    }
    MoveHandle(point, handle);
}

int TCLinker::HitTest(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    if (!op || m_points.size() < 2)
        return 0;
    // 14400 / 254 is about 56.7, a millimetre in 1/1440 inch; at a resolution of 96 that comes to
    // roughly 3.8 pixels.
    m_hitTolerance = fw::MulDiv(fw::MulDiv(1, 14400, 254), op->m_resolutionX, 1440);
    const int32_t h = op->DocToDeviceX(EffectiveWidth()) + m_hitTolerance;
    // The point and the route are both frame-relative and go through the same conversion, so the
    // band test compares device pixels with device pixels.
    const TPoint at = ToDevice(op, frame, point);
    TPoint previous = ToDevice(op, frame, m_points[0]);
    for (size_t i = 1; i < m_points.size(); ++i) {
        const TPoint next = ToDevice(op, frame, m_points[i]);
        if (HitBand(previous, next, h, at))
            return 1;
        previous = next;
    }
    return 0;
}
