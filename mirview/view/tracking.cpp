// Tracking outlines of resizes, creations, moves and connector drags. Everything is drawn with the
// raster operation R2_XORPEN (the resize handlers select it with their pen; moves and the band
// select it here), so a second identical call restores the pixels.
#include "view/tracking.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "model/frame.h"
#include "model/framegeom.h"

namespace {

// QRect built from two points contains both corners, so its width is one more than their distance.
// The arc below reads only the four edges, which come back exactly as given.
QRect Normalised(int l, int t, int r, int b) { return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b))); }

// Device rectangles keep GDI's far edges: right and bottom are not inside.
TRect FromQRect(const QRect& q) { return {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}; }

// Frames of running text are left out of resize tracking.
bool DrawsNoOutline(int type)
{
    switch (type) {
    case TCFrame::kBodyText: case TCFrame::kOtherText: case TCFrame::kCellText: case TCFrame::kFootnoteArea:
    case TCFrame::kHeader: case TCFrame::kFooter:
        return true;
    default:
        return false;
    }
}

// The rectangle a resize or creation shows for the pointer, with the symmetric offset applied to
// the anchor (and the opposite edge of an edge handle) when asked. The anchor is left as it was.
TRect TrackedBox(TCTrackingHost& op, QPoint pointer, TCFrame* frame, bool symmetric, QPoint& anchor)
{
    TCDragState& d = op.drag;
    // Edge handles replace one side of the frame's present rectangle and keep the others, so the
    // frame must not change between drawing and erasing.
    TRect r = FromQRect(op.PageToDeviceRect(frame->GetPage(), frame->m_rect));
    anchor = d.anchor;
    if (symmetric) {
        // Points against the pointer's movement, so the opposite side moves the other way. With
        // handle 6, a frame from 100 to 200 pressed at 200 and dragged to 210 gets a delta of -10
        // and spans 90 to 210.
        QPoint delta = d.press - pointer;
        anchor = op.ClampToPageDevice(frame->GetPage(), anchor + delta);
        switch (d.handle) {
        case 5: r.bottom += delta.y(); break;
        case 6: r.left += delta.x(); break;
        case 7: r.top += delta.y(); break;
        case 8: r.right += delta.x(); break;
        default: break;
        }
    }
    // Handles 5 to 8 are the top, right, bottom and left edges. Any other handle spans the box
    // between anchor and pointer.
    switch (d.handle) {
    case 5: r.top = pointer.y(); break;
    case 6: r.right = pointer.x(); break;
    case 7: r.bottom = pointer.y(); break;
    case 8: r.left = pointer.x(); break;
    default: r = {anchor.x(), anchor.y(), pointer.x(), pointer.y()}; break;
    }
    // The pointer may have crossed the opposite side, which leaves the edges swapped.
    return NormalisedRect(r);
}

void DrawResizeAt(TCTrackingHost& op, fw::DC& dc, QPoint pointer, TCFrame* frame, bool symmetric)
{
    if (!frame || DrawsNoOutline(frame->m_type) || frame->m_type > TCFrame::kTextArt)
        return;
    QPoint anchor;
    TRect r = TrackedBox(op, pointer, frame, symmetric, anchor);
    // A line uses the raw anchor and pointer, since the ordered rectangle no longer tells which
    // diagonal it follows.
    if (frame->m_type == TCFrame::kLine) {
        dc.MoveTo(anchor.x(), anchor.y());
        dc.LineTo(pointer.x(), pointer.y());
    } else if (frame->m_type == TCFrame::kTextBox) {
        DrawXorRectFrame(dc, TRect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
    } else {
        // GDI leaves out the right and bottom edges, so one is added to put the outline on them.
        dc.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
    }
}

} // namespace

void DrawResizeTracking(TCTrackingHost& op, fw::DC& dc, int x, int y, TCFrame* frame)
{
    if (!frame)
        return;
    // Stored before drawing, because the erase repeats the outline from this point.
    op.drag.last = QPoint(x, y);
    DrawResizeAt(op, dc, op.drag.last, frame, op.IsSymmetricMode());
}

// Comparing the mode with the flag gives the mode at drawing time: symmetric now and changed since
// means the outline was drawn without symmetry. The drag state and the pen must be those of the
// draw.
void EraseResizeTracking(TCTrackingHost& op, fw::DC& dc, TCFrame* frame, bool modeChanged)
{
    // The mode may have flipped since the draw: repeat the outline that was actually drawn.
    DrawResizeAt(op, dc, op.drag.last, frame, op.IsSymmetricMode() != modeChanged);
}

bool IsTrackedSquare(TCTrackingHost& op, int x, int y, TCFrame* frame)
{
    if (!frame)
        return false;
    // For a line the question is whether it is exactly horizontal or vertical.
    if (frame->m_type == TCFrame::kLine)
        return x == op.drag.anchor.x() || y == op.drag.anchor.y();
    QPoint anchor;
    TRect r = TrackedBox(op, QPoint(x, y), frame, op.IsSymmetricMode(), anchor);
    TPoint a = op.DeviceToPageXY(frame->GetPage(), QPoint(r.left, r.top));
    TPoint b = op.DeviceToPageXY(frame->GetPage(), QPoint(r.right, r.bottom));
    int32_t w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
    // Compared in page units, as pixels may differ in width and height, and in coarse steps, as
    // few pixel positions match exactly. Sides of 1480 and 1500 both give 26 and count as square;
    // 1600 gives 28 and does not.
    return fw::MulDiv(h, 254, 14400) == fw::MulDiv(w, 254, 14400);
}

void DrawTrackingArc(fw::DC& dc, int x1, int y1, int x2, int y2)
{
    // The quarter arc belongs to an ellipse centred on x1,y2, so the box is twice as large as the
    // dragged area. From 10,10 to 30,40 it runs from -10,10 to 30,70.
    QRect box = Normalised(2 * x1 - x2, y1, x2, 2 * y2 - y1);
    // GDI draws arcs counter-clockwise. The ends are swapped where needed to get the quarter
    // between them and not the other three; in the example the arc starts at 30,40.
    bool fromFirst = (y2 < y1) == (x1 < x2);
    QPoint s = fromFirst ? QPoint(x1, y1) : QPoint(x2, y2);
    QPoint e = fromFirst ? QPoint(x2, y2) : QPoint(x1, y1);
    dc.Arc(box.left(), box.top(), box.right(), box.bottom(), s.x(), s.y(), e.x(), e.y());
}

namespace {

void DrawMoveAt(TCTrackingHost& op, fw::DC& dc, QPoint pointer, TCFrame* frame, bool withBounds, TCPage* page)
{
    TCDragState& d = op.drag;
    // Measured from the press point and not from the last position, so the same pointer and page
    // give the same outline again for the erase.
    QPoint offset = op.ClampMoveToPage(page, pointer - d.press, d.pressSelectionRect);
    const int oldRop = dc.SetROP2(fw::R2_XORPEN);
    fw::LogPen pen = fw::LogPen::Solid(0);
    pen.style = fw::PS_DOT;
    pen.width = 1;
    const fw::LogPen oldPen = dc.SelectPen(pen);
    // With a null brush the interior stays untouched; a filled rectangle would be XORed over the
    // whole frame.
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    TRect r = FromQRect(d.pressFrameRect.translated(offset));
    switch (frame->m_type) {
    case TCFrame::kGroup: case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse:
    case TCFrame::kPolygon: case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kHtmlShape: case 13:
    case TCFrame::kOleItem: case TCFrame::kTable: case 17: case TCFrame::kTextArt:
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
        break;
    case TCFrame::kTextBox:
        DrawRectFrameBand(dc, TRect{r.left, r.top, r.right, r.bottom}, 1, 4, 0);
        break;
    case TCFrame::kLine: {
        const QPoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        // Clamped so that the index stays within the four corners. The line runs to the diagonally
        // opposite one: 2 gives top right to bottom left.
        int from = std::clamp(op.CompareEdges(frame), 1, 4) - 1;
        const QPoint& a = corners[from];
        const QPoint& b = corners[(from + 2) % 4];
        dc.MoveTo(a.x(), a.y());
        dc.LineTo(b.x(), b.y());
        break;
    }
    case TCFrame::kConnector:
        if (auto* obj = dynamic_cast<TCDrawObj*>(frame->GetContent())) {
            std::vector<QPoint> pts;
            // The points are mapped from the frame's unmoved place and then shifted by the offset
            // in pixels.
            for (const TPoint& p : obj->GetPoints())
                pts.push_back(op.FrameToDeviceXY(frame, p) + offset);
            if (pts.size() >= 2)
                dc.Polyline(pts);
        }
        break;
    default:
        break;
    }
    // The erase has to see the same selection count and flag, or this rectangle stays on the
    // screen.
    if (op.SelectionCount() > 1 || withBounds) {
        TRect s = FromQRect(d.pressSelectionRect.translated(offset));
        dc.Rectangle(s.left, s.top, s.right, s.bottom);
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
}

} // namespace

void DrawMoveTracking(TCTrackingHost& op, fw::DC& dc, QPoint pointer, TCFrame* frame, bool withBounds)
{
    // Overwrites the page the erase relies on, so the old outline must be erased first. Off any
    // page it becomes null, nothing is drawn, and the next erase does nothing.
    op.drag.movePage = op.PageFromPoint(pointer);
    if (!op.drag.movePage || !frame)
        return;
    op.drag.last = pointer;
    DrawMoveAt(op, dc, pointer, frame, withBounds, op.drag.movePage);
}

void EraseMoveTracking(TCTrackingHost& op, fw::DC& dc, TCFrame* frame, bool withBounds)
{
    if (!op.drag.movePage || !frame)
        return;
    DrawMoveAt(op, dc, op.drag.last, frame, withBounds, op.drag.movePage);
}

void DrawTrackingOutline(TCConnectorTrackingHost& op, fw::DC& dc, const TCTrackingLink& link, QPoint from, QPoint to,
                         bool inPageUnits, bool newConnector)
{
    TPoint a{from.x(), from.y()}, b{to.x(), to.y()};
    if (!inPageUnits) {
        a = op.DeviceToPagePoint(link.page, from);
        b = op.DeviceToPagePoint(link.page, to);
    }
    // A new connector has no frame to look at yet; an existing one must really be a connector.
    if (!newConnector && (!link.connector || link.connector->m_type != TCFrame::kConnector))
        return;
    std::vector<TPoint> route;
    TPoint box;
    if (!op.RouteConnector(link, a, b, newConnector, route, box) || route.size() < 2)
        return;
    const int sx = op.DpiX() * op.Zoom(), sy = op.DpiY() * op.Zoom();
    const QPoint origin = op.PageOrigin(link.page);
    std::vector<QPoint> pts;
    // The route is relative to the box, and both are added before scaling, so rounding happens
    // once. At 96 DPI and zoom 100, 1500 units become 100 pixels.
    for (const TPoint& p : route)
        pts.emplace_back(origin.x() + fw::MulDiv(p.x + box.x, sx, 144000), origin.y() + fw::MulDiv(p.y + box.y, sy, 144000));
    dc.MoveTo(pts[0].x(), pts[0].y());
    dc.LineTo(pts[1].x(), pts[1].y());
    // Each segment starts where the last one ended. LineTo leaves out its end pixel in GDI, so a
    // shared corner is not XORed twice, which would cancel it.
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        dc.MoveTo(pts[i].x(), pts[i].y());
        dc.LineTo(pts[i + 1].x(), pts[i + 1].y());
    }
}
