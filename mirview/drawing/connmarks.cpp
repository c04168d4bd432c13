// Connection marks of rectangles, rounded rectangles and ellipses: four marks at the middles of
// the frame's edges that a dragged line or connector end snaps to, drawn and highlighted in XOR so
// that drawing again erases.
#include "drawing/drawobj.h"

#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "model/frame.h"

namespace {

// Decides by the frame's type alone; its content is not looked at.
bool HasMarks(const TCFrame& frame)
{
    return frame.m_type == TCFrame::kRectangle || frame.m_type == TCFrame::kRoundRect
           || frame.m_type == TCFrame::kEllipse;
}

// Frame-relative positions: left, top, right, bottom edge.
TPoint MarkAt(const TCFrame& frame, int index)
{
    // Halving by shift drops the odd unit: a height of 501 puts the side marks at 250. Hit test
    // and drawing both take positions from here, so they cannot drift apart.
    const int32_t w = frame.m_rect.Width(), h = frame.m_rect.Height();
    switch (index) {
    case 0: return {0, h >> 1};
    case 1: return {w >> 1, 0};
    case 2: return {w, h >> 1};
    default: return {w >> 1, h};
    }
}

QPoint DeviceOf(TCZelOp& op, const TCFrame& frame, const TPoint& p)
{
    int x = p.x, y = p.y;
    op.FrameToDeviceXY(&frame, x, y);
    return {x, y};
}

} // namespace

// The point is frame-relative. On a hit it is moved onto the mark and the index returned; on -1 it
// stays untouched. The reach is a square with its border included, and where several marks are in
// reach the lowest index wins.
int TCDrawObj::HitConnectionMark(TPoint& point, const TCFrame& frame, int32_t t)
{
    if (!HasMarks(frame))
        return -1;
    for (int i = 0; i < 4; ++i) {
        const TPoint m = MarkAt(frame, i);
        // Widened before subtracting, so that far-apart coordinates cannot overflow 32 bits.
        const int64_t dx = int64_t(point.x) - m.x, dy = int64_t(point.y) - m.y;
        if (dx >= -t && dx <= t && dy >= -t && dy <= t) {
            point = m;
            return i;
        }
    }
    return -1;
}

// Keeps no record of being called: a second call with the same frame geometry and mapping erases
// the first. ShowConnectionMarks and HideConnectionMarks do the bookkeeping.
void TCDrawObj::DrawConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (!HasMarks(frame))
        return;
    const int oldRop = dc.SetROP2(fw::R2_XORPEN);
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(0xFF00FF));
    const fw::LogPen oldPen = dc.SelectPen(fw::StockPen(fw::WHITE_PEN));
    for (int i = 0; i < 4; ++i) {
        const QPoint d = DeviceOf(op, frame, MarkAt(frame, i));
        dc.Rectangle(d.x() - 3, d.y() - 3, d.x() + 4, d.y() + 4);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
}

// The square's size depends on the tolerance, so erasing needs the very index and tolerance it was
// drawn with. A different tolerance would leave two outlines on screen.
void TCDrawObj::DrawMarkHighlight(fw::DC& dc, TCZelOp& op, TCFrame& frame, int index, int32_t tolerance)
{
    dc.SaveDC();
    dc.SelectPen(fw::LogPen::Solid(0x00FFFF, 2));
    dc.SelectBrush(fw::StockBrush(fw::NULL_BRUSH));
    const int oldRop = dc.SetROP2(fw::R2_XORPEN);
    const int o = op.DocToDeviceY(tolerance) + 2;
    const QPoint d = DeviceOf(op, frame, MarkAt(frame, index));
    dc.Rectangle(d.x() - o, d.y() - o, d.x() + o + 1, d.y() + o + 1);
    dc.SetROP2(oldRop);
    dc.RestoreDC(-1);
}

// Keeps at most one highlight, recorded in m_selectedMarker (-1 for none) and m_markerTolerance.
// Returns 1 while the point is on a mark, else 0. Snapping changes only the local copy, so the
// caller does not get the mark's position.
int TCDrawObj::TrackConnectionMark(fw::DC& dc, TCZelOp& op, TCFrame& frame, int32_t x, int32_t y, int32_t tolerance)
{
    if (!HasMarks(frame))
        return 0;
    TPoint p{x, y};
    const int hit = HitConnectionMark(p, frame, tolerance);
    if (hit >= 0) {
        // Drawing again would erase the highlight. The stored tolerance also stays, even if the
        // new one differs, because it describes what is on screen.
        if (hit == m_selectedMarker)
            return 1;
        // The old highlight is erased with its own tolerance before the new values overwrite the
        // record.
        if (m_selectedMarker != -1)
            DrawMarkHighlight(dc, op, frame, m_selectedMarker, m_markerTolerance);
        DrawMarkHighlight(dc, op, frame, hit, tolerance);
        m_selectedMarker = hit;
        m_markerTolerance = tolerance;
        return 1;
    }
    if (m_selectedMarker != -1) {
        DrawMarkHighlight(dc, op, frame, m_selectedMarker, m_markerTolerance);
        m_selectedMarker = -1;
    }
    return 0;
}

void TCDrawObj::ShowConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    // Without this check a repeated call would erase the marks while the flag still said they were
    // shown.
    if (m_marksShown)
        return;
    DrawConnectionMarks(dc, op, frame);
    m_marksShown = 1;
}

// Marks and highlight are undone separately, because tracking can draw a highlight without the
// marks being shown. Calling it when neither is on screen draws nothing.
void TCDrawObj::HideConnectionMarks(fw::DC& dc, TCZelOp& op, TCFrame& frame)
{
    if (m_marksShown) {
        DrawConnectionMarks(dc, op, frame);
        m_marksShown = 0;
    }
    // A highlight left on screen goes with the marks, so that nothing of them stays behind.
    if (m_selectedMarker != -1 && HasMarks(frame)) {
        DrawMarkHighlight(dc, op, frame, m_selectedMarker, m_markerTolerance);
        m_selectedMarker = -1;
    }
}
