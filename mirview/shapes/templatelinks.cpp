// The auto-shape's side of connectors: its sites as connectors snap to them, and the connectors
// it moves, releases and detaches when it moves or goes.
#include "shapes/template.h"

#include "docfile/zeldoc.h"
#include "drawing/linker.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/modelhooks.h"

namespace {

constexpr int32_t kAttachTolerance = 30;
constexpr int kNotAConnector = 6005;

TCLinker* ConnectorOf(TCFrame& frame)
{
    // The type test alone is not enough: the cast still gives null when the content is not a
    // TCLinker, so callers test the result.
    return frame.m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(frame.GetContent()) : nullptr;
}

} // namespace

// Tests a square with its edges included and returns the first site that matches, not the nearest.
// With t = 30 and a site at (100, 100), the point (130, 70) hits and (131, 100) misses. Sites
// after the fourth are ignored; -1 means none.
int TCTemplate::FindSiteAt(int32_t x, int32_t y, int32_t t) const
{
    const size_t count = std::min<size_t>(m_sitePoints.size(), 4);
    for (size_t i = 0; i < count; ++i) {
        // Widened to 64 bits before subtracting, so that coordinates far apart cannot overflow.
        const int64_t dx = int64_t(x) - m_sitePoints[i].x, dy = int64_t(y) - m_sitePoints[i].y;
        if (dx >= -t && dx <= t && dy >= -t && dy <= t)
            return int(i);
    }
    return -1;
}

int TCTemplate::SnapToSite(TPoint& point, int32_t tolerance) const
{
    const int i = FindSiteAt(point.x, point.y, tolerance);
    if (i < 0)
        return 0;
    point = m_sitePoints[size_t(i)];
    return 1;
}

bool TCTemplate::GetSitePoint(TPoint& out, int index) const
{
    // An index outside 0 to 3 wraps round: 5 gives 1 and -1 gives 3. Adding 4 is needed because %
    // keeps the sign of a negative index.
    const size_t i = size_t(((index % 4) + 4) % 4);
    if (i >= m_sitePoints.size())
        return false;
    out = m_sitePoints[i];
    return true;
}

// Returns the side recorded for the attachment, or 0 with nothing added when no site is within the
// tolerance. The point must be in the same coordinates as m_sitePoints, as nothing is converted
// here.
int32_t TCTemplate::AttachConnectorAt(const TCFrame& connectorFrame, int32_t x, int32_t y)
{
    const int i = FindSiteAt(x, y, kAttachTolerance);
    if (i < 0)
        return 0;
    const int32_t side = m_siteSides[i];
    AddAttachment(connectorFrame.m_id, side);
    return side;
}

void TCTemplate::FollowConnectors(TCZelOp* view, TCFrame& shapeFrame, int32_t exceptedId)
{
    CZelDoc* doc = view && view->GetDocument() ? view->GetDocument() : shapeFrame.GetDocument();
    if ((doc && doc->m_connectorHold) || m_sitePoints.empty())
        return;
    const size_t count = std::min<size_t>(m_sitePoints.size(), 4);
    // A copy is converted to page coordinates once for all connectors; m_sitePoints itself stays
    // in frame coordinates.
    std::vector<TPoint> onPage(m_sitePoints.begin(), m_sitePoints.begin() + std::ptrdiff_t(count));
    for (TPoint& p : onPage)
        FrameToPagePoint(&shapeFrame, p);
    ForEachFrameOnPage(shapeFrame, [&](TCFrame& f) {
        TCLinker* linker = ConnectorOf(f);
        if (!linker || f.m_id == exceptedId)
            return;
        const int32_t side = GetAttachedSide(f.m_id);
        // Side 0 means the connector is not attached to this shape; one whose moving flag is set
        // is left where it is.
        if (side == 0 || linker->GetMovingFlag())
            return;
        for (size_t i = 0; i < count; ++i)
            if (m_siteSides[i] == side)
                linker->FollowShapeInView(view, f, shapeFrame.m_id, onPage[i], side);
    });
}

void TCTemplate::ReleaseConnectors(CZelDoc*, TCFrame& shapeFrame)
{
    ForEachFrameOnPage(shapeFrame, [&](TCFrame& f) {
        if (TCLinker* linker = ConnectorOf(f); linker && GetAttachedSide(f.m_id) != 0)
            linker->ForgetFrame(shapeFrame.m_id);
    });
}

int TCTemplate::DetachAllConnectors(CZelDoc* doc, TCFrame& shapeFrame)
{
    if (ShapeOfFrame(&shapeFrame) != this)
        return 0;
    // Works from the back, and DetachConnector has to remove the entry or the loop would not end.
    // When an id does not lead to a connector, the result is 0: entries already handled are gone,
    // that one and those before it stay.
    while (!m_attachments.empty()) {
        const int32_t id = m_attachments.back().connectorId;
        TCFrame* frame = doc ? FindDocumentFrame(doc, id) : nullptr;
        TCLinker* linker = frame ? ConnectorOf(*frame) : nullptr;
        if (!linker) {
            ModelShowErrorCode(kNotAConnector);
            return 0;
        }
        linker->ForgetFrame(shapeFrame.m_id);
        DetachConnector(id);
    }
    return 1;
}

namespace {

// Moves the attached ends of the page's connectors to the shape's new sites.
void MoveAttachedEnds(TCTemplate& shape, TCZelOp* view, TCFrame& shapeFrame)
{
    const size_t count = std::min<size_t>(shape.m_sitePoints.size(), 4);
    std::vector<TPoint> onPage(shape.m_sitePoints.begin(), shape.m_sitePoints.begin() + std::ptrdiff_t(count));
    for (TPoint& p : onPage)
        FrameToPagePoint(&shapeFrame, p);
    ForEachFrameOnPage(shapeFrame, [&](TCFrame& f) {
        TCLinker* linker = ConnectorOf(f);
        if (!linker)
            return;
        const int32_t side = shape.GetAttachedSide(f.m_id);
        if (side == 0 || linker->GetMovingFlag())
            return;
        for (size_t i = 0; i < count; ++i) {
            if (shape.m_siteSides[i] != side)
                continue;
            // Without a view the ends are moved through FollowShape, which is how ResizeAndFollow
            // calls this.
            if (view)
                linker->FollowShapeInView(view, f, shapeFrame.m_id, onPage[i], side);
            else
                linker->FollowShape(f, shapeFrame.m_id, onPage[i], side);
        }
    });
}

} // namespace

void TCTemplate::ResizeAndFollow(TCFrame& shapeFrame, const TRect& rect, int force)
{
    // Only sizes are compared, so a rectangle that merely moved counts as unchanged. Even at the
    // same size the work is done when forced or when either outline has no points yet.
    if (WidthOf(rect) == FrameWidth() && HeightOf(rect) == FrameHeight() && force == 0 && !m_outline.points.empty()
        && !m_second.points.empty())
        return;
    // The points come first, because MoveAttachedEnds reads m_sitePoints and would otherwise place
    // the ends by the old ones.
    OffsetPoints(rect, force);
    MoveAttachedEnds(*this, nullptr, shapeFrame);
}

void TCTemplate::ResizeAndFollowInView(TCZelOp* view, TCFrame& shapeFrame, const TRect& rect, int force)
{
    if (WidthOf(rect) == FrameWidth() && HeightOf(rect) == FrameHeight() && force == 0 && !m_outline.points.empty()
        && !m_second.points.empty())
        return;
    OffsetPoints(rect, force);
    MoveAttachedEnds(*this, view, shapeFrame);
}
