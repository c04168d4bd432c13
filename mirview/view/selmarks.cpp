// Selection marks and handles. Square handles use the DC's current pen and brush and are removed
// by invalidating their area; diamonds and rotation glyphs are XOR and removed by drawing again.
#include "view/selmarks.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "framework/gdi/dc.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/modelhooks.h"

// Reached when a selected line or connector has no drawing object or no points.
void TCSelectionMarksHost::ShowErrorCode(int code) { ModelShowErrorCode(code); }

namespace {

constexpr fw::COLORREF kGrey = fw::RGB(128, 128, 128);

// Rectangle leaves out its right and bottom edges, so the square is 7 pixels wide, from x - 3 to x
// + 3, with (x, y) in the middle.
void Square(fw::DC& dc, int x, int y) { dc.Rectangle(x - 3, y - 3, x + 4, y + 4); }

TRect Inflated(const TRect& r, int d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }

// Keeps the order and number of the points, so an index into the result matches the object's own
// list.
std::vector<QPoint> DevicePoints(TCSelectionMarksHost& op, TCFrame* frame, const std::vector<TPoint>& pts)
{
    std::vector<QPoint> out;
    out.reserve(pts.size());
    for (const TPoint& p : pts)
        out.push_back(op.FrameToDeviceXY(frame, p));
    return out;
}

// Gives null when the content is not a drawing object, so callers must check the result. The frame
// itself must not be null.
TCDrawObj* DrawObject(TCFrame* f) { return dynamic_cast<TCDrawObj*>(f->GetContent()); }

// Types whose points are marked with squares. DrawPointMarks handles connectors and text boxes by
// themselves and leaves other types unmarked.
bool IsPointFrame(int type)
{
    switch (type) {
    case TCFrame::kLine: case TCFrame::kRectangle: case TCFrame::kEllipse: case TCFrame::kPolygon: case TCFrame::kArc:
    case TCFrame::kPie: case TCFrame::kTextArt:
        return true;
    default:
        return false;
    }
}

// Point-editing mode: squares at the drawing object's points, diamonds on connectors and text
// box outlines.
void DrawPointMarks(TCSelectionMarksHost& op, fw::DC& dc, TCFrame* frame, bool show)
{
    if (IsPointFrame(frame->m_type)) {
        TCDrawObj* obj = DrawObject(frame);
        if (!obj)
            return;
        std::vector<QPoint> pts = DevicePoints(op, frame, obj->GetPoints());
        for (size_t i = 0; i < pts.size(); ++i) {
            // A pie shows just its first and next to last points: of five points, indexes 0 and 3.
            if (frame->m_type == TCFrame::kPie && i != 0 && i + 2 != pts.size())
                continue;
            // Hiding asks for a repaint of the same 7 by 7 pixels that Square covers. The diamonds
            // further down ignore show, as a second XOR drawing takes them away.
            if (show)
                Square(dc, pts[i].x(), pts[i].y());
            else
                op.InvalidateDocRect({pts[i].x() - 3, pts[i].y() - 3, pts[i].x() + 4, pts[i].y() + 4}, false);
        }
    } else if (frame->m_type == TCFrame::kConnector) {
        if (TCDrawObj* obj = DrawObject(frame))
            DrawPointDiamonds(dc, DevicePoints(op, frame, obj->GetPoints()));
    } else if (frame->m_type == TCFrame::kTextBox) {
        DrawPointDiamonds(dc, op.GetOutlineDevicePoints(frame));
    }
}

void AnchorMark(TCSelectionMarksHost& op, fw::DC& dc, TCFrame* frame, bool show)
{
    // Runs with the DC's earlier brush, as the frame's white or grey one has been put back or was
    // not selected.
    if (frame->GetPlacementMode() == 0 && frame->m_anchorLine)
        op.DrawAnchorMark(dc, frame, show);
}

// An arrow head whose base is centred on (x, y), pointing along (dx, dy) (a unit axis vector).
void ArrowHead(fw::DC& dc, int x, int y, int dx, int dy)
{
    // For (1, 0) the tip is (x + 10, y) and the base runs from (x, y + 3) to (x, y - 3). Swapping
    // dx and dy gives the line across the arrow, which holds for axis directions.
    const QPoint tri[3] = {{x + 10 * dx, y + 10 * dy}, {x + 3 * dy, y + 3 * dx}, {x - 3 * dy, y - 3 * dx}};
    dc.Polygon(tri);
}

} // namespace

// Drawing the same points a second time restores the pixels, so calls to show and to hide must
// come in pairs, with no repaint of the area in between.
void DrawPointDiamonds(fw::DC& dc, const std::vector<QPoint>& points)
{
    TCHandleList list;
    list.Resize(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        list.m_handles[i].x = points[i].x();
        list.m_handles[i].y = points[i].y();
    }
    const fw::LogPen oldPen = dc.SelectPen(fw::StockPen(fw::WHITE_PEN));
    const int oldRop = dc.SetROP2(fw::R2_XORPEN);
    // Under XOR the white pen inverts the outline, while the blue brush flips just the blue
    // channel inside.
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(fw::RGB(0, 0, 255)));
    const int d = list.m_halfSize + 1;
    for (const TCHandleRecord& h : list.m_handles) {
        const QPoint diamond[4] = {{h.x - d, h.y}, {h.x, h.y - d}, {h.x + d, h.y}, {h.x, h.y + d}};
        dc.Polygon(diamond);
    }
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
    dc.SelectPen(oldPen);
}

// Puts eight squares around a frame, or has the frame's area repainted to take them away.
void DrawFrameHandles(TCSelectionMarksHost& op, fw::DC& dc, TCPage* page, const TRect& r, bool show)
{
    if (!show) {
        // One rectangle covers all eight handles. With r.right at 111 the right handles are
        // centred on 110 and reach 113, just inside the inflated edge of 114.
        op.InvalidateDocRect(Inflated(r, 3), false);
        return;
    }
    // Integer halving rounds down: for left 10 and right 111 the middle is 10 + 101 / 2 = 60.
    const int mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    // Right and bottom edges are outside the rectangle: their handles sit on the last pixel.
    const int rx = r.right - 1, by = r.bottom - 1;
    const QPoint order[8] = {{r.left, r.top}, {mx, r.top}, {rx, r.top}, {rx, my}, {rx, by}, {mx, by}, {r.left, by}, {r.left, my}};
    for (const QPoint& p : order)
        Square(dc, p.x(), p.y());
}

void DrawLineHandles(TCSelectionMarksHost& op, fw::DC& dc, TCPage* page, QPoint from, QPoint to, bool show)
{
    if (!show) {
        op.InvalidateDocRect({from.x() - 3, from.y() - 3, from.x() + 3, from.y() + 3}, false);
        op.InvalidateDocRect({to.x() - 3, to.y() - 3, to.x() + 3, to.y() + 3}, false);
        return;
    }
    Square(dc, from.x(), from.y());
    // A line whose ends fall on the same pixel gets one square.
    if (to != from)
        Square(dc, to.x(), to.y());
}

// Does not set the raster operation itself: the caller must select XOR first, and must pass the
// same rectangle again to remove the glyphs.
void DrawRotationHandles(fw::DC& dc, TCPage* page, const TRect& rect)
{
    const int w = rect.Width(), h = rect.Height();
    // Along an edge a corner arrow reaches 9 + 10 = 19 pixels from the corner and a midpoint arrow
    // 19 from the middle, so together they take half an edge of 38. A short side of 75 gives 75 /
    // 2 = 37 and plain squares; from 76 on the arrows are drawn.
    if (std::min(w, h) / 2 < 38) {
        const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(kGrey));
        const int mx = rect.left + w / 2, my = rect.top + h / 2;
        const QPoint at[8] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom},
                              {mx, rect.top}, {rect.right, my}, {mx, rect.bottom}, {rect.left, my}};
        for (const QPoint& p : at)
            Square(dc, p.x(), p.y());
        dc.SelectBrush(oldBrush);
        return;
    }
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(kGrey, 1));
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(kGrey));
    // Moves the arrows 3 pixels outside the frame's rectangle.
    const TRect r = Inflated(rect, 3);
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const int mx = l + (rt - l) / 2, my = t + (b - t) / 2;
    // Curved corner arrows: counter-clockwise quarter arcs in the 18-pixel corner boxes.
    dc.Arc(l, t, l + 18, t + 18, l + 9, t, l, t + 9);
    // The last two points are the arc's start and end: here from the middle of the box's right
    // side up to the middle of its top.
    dc.Arc(rt - 18, t, rt, t + 18, rt, t + 9, rt - 9, t);
    dc.Arc(rt - 18, b - 18, rt, b, rt - 9, b, rt, b - 9);
    dc.Arc(l, b - 18, l + 18, b, l, b - 9, l + 9, b);
    // Straight arrows along the edge midpoints.
    dc.MoveTo(mx - 9, t);
    dc.LineTo(mx + 9, t);
    dc.MoveTo(rt, my - 9);
    dc.LineTo(rt, my + 9);
    dc.MoveTo(mx - 9, b);
    dc.LineTo(mx + 9, b);
    dc.MoveTo(l, my - 9);
    dc.LineTo(l, my + 9);
    // With a null pen the heads are plain grey fill without an outline.
    dc.SelectPen(fw::LogPen::Null());
    // Arc ends point away from their corner; stroke ends point outward along their edge.
    ArrowHead(dc, l + 9, t, 1, 0);
    ArrowHead(dc, l, t + 9, 0, 1);
    ArrowHead(dc, rt - 9, t, -1, 0);
    ArrowHead(dc, rt, t + 9, 0, 1);
    ArrowHead(dc, rt, b - 9, 0, -1);
    ArrowHead(dc, rt - 9, b, -1, 0);
    ArrowHead(dc, l, b - 9, 0, -1);
    ArrowHead(dc, l + 9, b, 1, 0);
    ArrowHead(dc, mx - 9, t, -1, 0);
    ArrowHead(dc, mx + 9, t, 1, 0);
    ArrowHead(dc, rt, my - 9, 0, -1);
    ArrowHead(dc, rt, my + 9, 0, 1);
    ArrowHead(dc, mx - 9, b, -1, 0);
    ArrowHead(dc, mx + 9, b, 1, 0);
    ArrowHead(dc, l, my - 9, 0, -1);
    ArrowHead(dc, l, my + 9, 0, 1);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Draws or removes the marks of the whole selection. The first frame decides the page. XOR marks
// are drawn the same way whatever show says, so a call to hide must follow a call to show with the
// selection, geometry and tool state unchanged.
void DrawSelectionMarks(TCSelectionMarksHost& op, fw::DC* dc, const std::vector<TCFrame*>* selection, bool show)
{
    CZelDoc* doc = op.GetDocument();
    // These checks and the next come before a pen is selected, so they have nothing to restore.
    // Every later return puts oldPen back.
    if (!dc || !selection || selection->empty() || !doc || (doc->m_flags & CZelDoc::kRedrawSuspended) || op.IsLoading())
        return;
    TCFrame* primary = selection->front();
    if (!primary || !primary->GetPage())
        return;
    TCPage* page = primary->GetPage();
    const fw::LogPen oldPen = dc->SelectPen(fw::StockPen(fw::BLACK_PEN));
    // Returns the brush selected before, which the caller must select again when the frame is
    // done.
    auto brushFor = [&](TCFrame* f, bool besideTable) {
        bool grey = (f->m_flags & 0x01) || besideTable;
        return dc->SelectBrush(fw::StockBrush(grey ? fw::LTGRAY_BRUSH : fw::WHITE_BRUSH));
    };

    // State 5 marks points instead of frames. Null entries are skipped, and frames on other pages
    // are included, since points are converted through their own frame.
    if (op.GetToolState() == 5) {
        for (TCFrame* f : *selection) {
            if (!f)
                continue;
            const fw::LogBrush oldBrush = brushFor(f, false);
            DrawPointMarks(op, *dc, f, show);
            dc->SelectBrush(oldBrush);
            AnchorMark(op, *dc, f, show);
        }
        dc->SelectPen(oldPen);
        return;
    }

    TRect tracker;
    // The tracker is for a lone OLE item. If SetupTracker fails, the item goes on to the loop and
    // gets ordinary frame handles.
    if (selection->size() == 1 && primary->m_type == TCFrame::kOleItem && op.SetupTracker(primary, tracker)) {
        // QRect includes its bottom right corner while the tracker's right and bottom lie outside
        // it, hence the - 1.
        if (dc->RectVisible(QRect(QPoint(tracker.left, tracker.top), QPoint(tracker.right - 1, tracker.bottom - 1)))) {
            if (show)
                op.DrawTracker(*dc, tracker);
            else
                op.InvalidateDocRect(tracker, true);
        }
        AnchorMark(op, *dc, primary, show);
        dc->SelectPen(oldPen);
        return;
    }

    for (TCFrame* f : *selection) {
        // The first null entry or frame on another page ends the loop, so frames after it get no
        // marks. No brush has been selected yet, so none needs restoring.
        if (!f || f->GetPage() != page)
            break;
        // Such a frame gets neither handles nor an anchor mark.
        if (f->m_anchorLine && f->m_anchorLine->GetY() == -1)
            continue;
        bool beside = f->m_type == TCFrame::kTable && op.IsAnchorBesideTable(f);
        // Stays set on the host after the drawing; nothing in this function clears it.
        if (beside)
            op.m_sideBySideTable = true;
        const fw::LogBrush oldBrush = brushFor(f, beside);
        // A break inside the switch leaves the switch alone, so this flag ends the loop after the
        // brush has been put back.
        bool stop = false;
        switch (f->m_type) {
        case TCFrame::kGroup: case TCFrame::kTextBox: case TCFrame::kHtmlShape: case 13: case TCFrame::kOleItem: case 17:
        case TCFrame::kHtmlPlaceholder:
            DrawFrameHandles(op, *dc, page, op.PageToDeviceRect(page, f->m_rect), show);
            break;
        case TCFrame::kTable:
            // Pieces can lie on different pages, so each is converted with its own page. A table
            // without content falls back to its own rectangle.
            if (beside && f->PeekContent()) {
                for (auto& [piece, piecePage] : op.GetTablePieces(f))
                    if (piece && piecePage)
                        DrawFrameHandles(op, *dc, piecePage, op.PageToDeviceRect(piecePage, piece->m_rect), show);
            } else {
                DrawFrameHandles(op, *dc, page, op.PageToDeviceRect(page, f->m_rect), show);
            }
            break;
        case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse: case TCFrame::kPolygon:
        case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kTextArt: {
            TRect r = op.PageToDeviceRect(page, f->m_rect);
            // State 3 shows rotation glyphs in place of handles. They are XOR, so the same call
            // also removes them.
            if (op.GetToolState() == 3) {
                const int oldRop = dc->SetROP2(fw::R2_XORPEN);
                DrawRotationHandles(*dc, page, r);
                dc->SetROP2(oldRop);
            } else {
                DrawFrameHandles(op, *dc, page, r, show);
            }
            break;
        }
        case TCFrame::kLine:
        case TCFrame::kConnector: {
            TCDrawObj* obj = DrawObject(f);
            // The error is reported and the rest of the selection stays unmarked.
            if (!obj || obj->GetPoints().empty()) {
                op.ShowErrorCode(kMissingContentError);
                stop = true;
                break;
            }
            // A line gets squares at its first and last points, while a connector gets an XOR
            // diamond at each of its points.
            if (f->m_type == TCFrame::kLine)
                DrawLineHandles(op, *dc, page, op.FrameToDeviceXY(f, obj->GetPoints().front()),
                                op.FrameToDeviceXY(f, obj->GetPoints().back()), show);
            else
                DrawPointDiamonds(*dc, DevicePoints(op, f, obj->GetPoints()));
            break;
        }
        default:
            break; // text-bearing frames show no handles
        }
        dc->SelectBrush(oldBrush);
        if (stop)
            break;
        AnchorMark(op, *dc, f, show);
    }
    dc->SelectPen(oldPen);
}
