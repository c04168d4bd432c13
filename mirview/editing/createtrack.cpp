/*
 * Tracks the mouse while a new object is drawn on a page, then creates the object and its undo
 * step. CreateObjectByDrag picks a tracker by the mouse mode; the tracker pulls messages through
 * the hit record's NextInput until the gesture ends and leaves its page points in hit.tracked,
 * from which CreateShapeByMode builds the frame. Fewer than two points mean that nothing is
 * created. The rectangle and point trackers draw their feedback with XOR, so a piece is erased by
 * drawing it again with the same points and pen, and that has to happen before the view scrolls.
 */
#include "editing/createtrack.h"

#include <algorithm>
#include <cstdlib>

#include <QRect>

#include "app/appenv.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/handledrag.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/shapecreate.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/cursors.h"
#include "framework/gdi/dc.h"
#include "layout/invalidate.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/page.h"
#include "undo/undomanager.h"
#include "view/rangeservices.h"
#include "view/tracking.h"
#include "view/viewhosts.h"

using namespace winmsg;

namespace {

constexpr fw::COLORREF kCyan = 0xFFFF00; // red 0, green 255, blue 255
constexpr fw::COLORREF kRed = 0x0000FF;
constexpr int kAutoScrollStep = 48;
// The undo step of each kind of creation takes its description from these.
constexpr int kTextBoxCommand = 5004;
// Indexed by mode - 150, so mode 150 takes 5201 and mode 151 takes 5202.
constexpr int kPlainBoxCommands[2] = {5201, 5202};
constexpr uint32_t kTableDescription = 8519;
constexpr uint32_t kShapeDescription = 8621;
constexpr uint32_t kFramesInserted = 8493;

// From 2 upwards each mode belongs to exactly one tracker: these and everything above 15 to
// TrackRectangle, those of IsPointMode to TrackPoints, and 14 to TrackFreehand. A new mode below
// 16 has to keep that split.
bool IsRectangleMode(int mode)
{
    return mode == 2 || mode == 6 || mode == 7 || mode == 8 || mode == 11 || mode > 15;
}

bool IsPointMode(int mode)
{
    switch (mode) {
    case 3: case 4: case 5: case 9: case 10: case 12: case 13: case 15: return true;
    default: return false;
    }
}

// These modes end after two points and are the only point modes that can be drawn from their
// centre.
bool IsStraightLineMode(int mode) { return mode == 3 || mode == 4 || mode == 5; }

// The pump gives client pixels; the engine works in the view's device pixels.
QPoint ClientOffset(const TCZelOp& op)
{
    return op.GetView() ? op.GetView()->DocToClientPoint(QPoint(0, 0)) : QPoint(0, 0);
}

// If the document origin lies at client (10, 20), an input at client (110, 70) is device (100,
// 50).
QPoint DeviceOfInput(const TCZelOp& op, const TCMouseHit& hit) { return hit.client - ClientOffset(op); }

// The size pane follows the tracked rectangle or segment (page units, either way round).
void ShowTrackedSize(const TCZelOp& op, TPoint a, TPoint b)
{
    if (TCStatusObject* status = GestureStatus(op))
        status->SetSize(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void EndTrackedSize(const TCZelOp& op)
{
    if (TCStatusObject* status = GestureStatus(op))
        status->ClearTrackingPanes();
}

bool OutsideClient(const TCZelOp& op, QPoint device)
{
    if (!op.GetView())
        return false;
    // The client area expressed in device pixels: with the origin at client (10, 20) its corner is
    // device (-10, -20). Without a view nothing counts as outside, so no scrolling starts.
    const QRect client(-ClientOffset(op), op.GetView()->GetClientSize());
    return !client.contains(device);
}

// The range runs from WM_MOUSEMOVE (0x200) to WM_MOUSEWHEEL (0x20A), buttons and double clicks
// included.
bool IsMouseMessage(uint32_t message) { return message >= WM_MOUSEMOVE && message <= 0x20A; }

// Zero counts as positive, so a pointer level with the start still gives a direction.
int Sign(int32_t v) { return v < 0 ? -1 : 1; }

// The point opposite the pointer: 130 about a centre of 100 gives 70.
TPoint Mirror(TPoint pointer, TPoint centre) { return {2 * centre.x - pointer.x, 2 * centre.y - pointer.y}; }

// The page point of the input, snapped unless Alt is held (or never, for freehand).
TPoint InputPagePoint(TCZelOp& op, TCPage* page, const TCMouseHit& hit, bool snap)
{
    TPoint p = op.DeviceToPagePoint(page, DeviceOfInput(op, hit));
    if (snap) {
        // SnapToGuidesAndGrid learns of Alt through m_altDown, so the flag is set for the call
        // from the key state of this very input.
        TCScopedEditFlag alt(op.m_altDown, (hit.keyState & MK_ALT) != 0);
        op.SnapToGuidesAndGrid(page, p, false);
    }
    return p;
}

// Where the press was: the hit record's page point, snapped.
TPoint StartPoint(TCZelOp& op, TCPage* page, const TCMouseHit& hit)
{
    TPoint p = hit.pagePoint;
    TCScopedEditFlag alt(op.m_altDown, (hit.keyState & MK_ALT) != 0);
    op.SnapToGuidesAndGrid(page, p, false);
    return p;
}

QPoint ToDevice(TCZelOp& op, TCPage* page, TPoint p)
{
    op.PageToDevicePoint(page, p);
    return {p.x, p.y};
}

fw::LogPen DottedBlack() { return fw::LogPen::Cosmetic(0, fw::PS_DOT); }
fw::LogPen SolidCyan() { return fw::LogPen::Cosmetic(kCyan); }

// The pen rule of the trackers for one segment.
fw::LogPen SegmentPen(int mode, TPoint a, TPoint b)
{
    const bool straight = mode == 3 || mode == 4 || mode == 5 || mode == 9 || mode == 10;
    // The pen follows from mode and end points alone, so a segment drawn again later gets the same
    // pen and XOR removes it.
    return straight && (a.x == b.x || a.y == b.y) ? SolidCyan() : DottedBlack();
}

// Draws (and, drawn again, erases) one piece of feedback with its own pen.
void DrawWithPen(TCZelOp& op, fw::DC* dc, TCPage* page, TPoint a, TPoint b, const fw::LogPen& pen)
{
    const fw::LogPen old = dc->SelectPen(pen);
    DrawTrackingShape(op, dc, page, a, b, true);
    dc->SelectPen(old);
}

// The start marker of a closed polygon: a red square of twice the handle size round the start.
TRect MarkerRect(TPoint start, int handle) { return {start.x - handle, start.y - handle, start.x + handle, start.y + handle}; }

// The edges count as inside.
bool InMarker(const TRect& marker, TPoint p)
{
    return p.x >= marker.left && p.x <= marker.right && p.y >= marker.top && p.y <= marker.bottom;
}

// Called a second time with the same rectangle it erases the marker, given the XOR mode of the
// tracker around it. The pen and brush are put back because the tracker draws its outlines with
// the null brush.
void DrawMarker(TCZelOp& op, fw::DC* dc, TCPage* page, const TRect& marker)
{
    TRect r = marker;
    op.PageToDeviceRect(page, &r);
    const fw::LogPen pen = dc->SelectPen(fw::LogPen::Cosmetic(kRed));
    const fw::LogBrush brush = dc->SelectBrush(fw::LogBrush::Solid(kRed));
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
    dc->SelectBrush(brush);
    dc->SelectPen(pen);
}

// Saves and gives back the raster operation and the brush of a tracker.
class TrackerDC {
public:
    // The null brush keeps rectangles and ellipses to their outline, and XOR lets a second drawing
    // undo the first. The old values are read in the initialisers and given back on each way out
    // of the tracker.
    explicit TrackerDC(fw::DC* dc) : m_dc(dc), m_rop(dc->SetROP2(fw::R2_XORPEN)), m_brush(dc->SelectBrush(fw::LogBrush::Null())) {}
    ~TrackerDC()
    {
        m_dc->SelectBrush(m_brush);
        m_dc->SetROP2(m_rop);
    }
    // A copy would restore the DC a second time.
    TrackerDC(const TrackerDC&) = delete;
    TrackerDC& operator=(const TrackerDC&) = delete;

private:
    fw::DC* m_dc;
    int m_rop;
    fw::LogBrush m_brush;
};

// The document's default pen in device pixels, for the freehand stroke.
fw::LogPen DefaultStrokePen(TCZelOp& op)
{
    const TCGrapAtt* att = op.GetDocument() ? op.GetDocument()->GetGrapAtt() : nullptr;
    const fw::COLORREF colour = att ? att->m_pen.m_color : 0;
    // A thin pen can scale to 0 pixels, so at least 1 is used; without document attributes the
    // stroke is black and 1 pixel wide.
    const int width = att ? std::max(1, op.DocToDeviceX(att->m_pen.m_width)) : 1;
    return fw::LogPen::Solid(colour, width);
}

void DrawStroke(TCZelOp& op, fw::DC* dc, TCPage* page, const std::vector<TPoint>& points)
{
    // Starts at 1 because each point is joined to the one before it; a single point draws nothing.
    for (size_t i = 1; i < points.size(); ++i)
        DrawTrackingShape(op, dc, page, points[i - 1], points[i], false);
}

} // namespace

// Gives height over width for mode 16, where the width comes from the pointer: with code 0 a width
// of 300 gets a height of 200. Codes not listed are square.
double GetShapeAspectRatio(const TCZelOp& op)
{
    const int code = op.m_autoShapeCode;
    switch (code) {
    case 0: case 107: case 200: case 201: case 202: case 203: case 204: case 205: case 214: case 215: case 216:
    case 217: case 225: case 226: case 227: case 231: case 233: case 235: case 238: case 239: case 307: case 312:
        return 2.0 / 3.0;
    case 104: case 109: case 114: case 119: return 3.0;
    case 108: case 318: return 13.0 / 15.0;
    case 212: case 224: case 236: return 0.5;
    case 219: case 300: case 301: case 305: case 306: case 310: case 315: return 1.0 / 3.0;
    case 230: return 4.0 / 7.0;
    case 234: return 1.5;
    case 241: return 6.0 / 5.0;
    case 302: return 0.7;
    case 311: case 316: return 10.0 / 7.0;
    case 313: return 0.9;
    case 502: case 503: case 509: case 510: return 7.0 / 6.0;
    case 504: case 505: case 511: case 512: case 564: case 565: case 566: case 567: return 7.0 / 5.0;
    case 506: case 513: case 518: case 519: case 525: case 526: case 542: case 543: case 544: case 545: case 546:
    case 547:
        return 5.0 / 7.0;
    case 516: case 517: case 523: case 524: return 6.0 / 7.0;
    default: return 1.0;
    }
}

// Takes page points and draws with the pen, brush and raster operation already selected. Mode 14
// is the exception: it selects its own stroke pen, follows useXor and restores both.
void DrawTrackingShape(TCZelOp& op, fw::DC* dc, TCPage* page, TPoint from, TPoint to, bool useXor)
{
    if (!dc || !page)
        return;
    const QPoint a = ToDevice(op, page, from), b = ToDevice(op, page, to);
    switch (op.m_mouseMode) {
    case 3: case 4: case 5: case 9: case 10: case 12: case 13:
        dc->MoveTo(a.x(), a.y());
        dc->LineTo(b.x(), b.y());
        return;
    case 7: {
        const TCGrapAtt* att = op.GetDocument() ? op.GetDocument()->GetGrapAtt() : nullptr;
        // RoundRect wants the full width and height of the corner ellipse, so the rounding is
        // doubled. Without document attributes a default TCGrapAtt supplies it.
        const int diameter = 2 * op.DocToDeviceX(att ? att->m_rounding : TCGrapAtt().m_rounding);
        dc->RoundRect(a.x(), a.y(), b.x(), b.y(), diameter, diameter);
        return;
    }
    case 8: dc->Ellipse(a.x(), a.y(), b.x(), b.y()); return;
    case 11: DrawTrackingArc(*dc, a.x(), a.y(), b.x(), b.y()); return;
    case 14: {
        const int rop = dc->SetROP2(useXor ? fw::R2_XORPEN : fw::R2_COPYPEN);
        const fw::LogPen pen = dc->SelectPen(DefaultStrokePen(op));
        dc->MoveTo(a.x(), a.y());
        dc->LineTo(b.x(), b.y());
        dc->SelectPen(pen);
        dc->SetROP2(rop);
        return;
    }
    case 15: {
        TCTrackingLink link;
        link.page = page;
        // This outline is given page points and the page, not the device points worked out above.
        DrawTrackingOutline(op, *dc, link, QPoint(from.x, from.y), QPoint(to.x, to.y), true, true);
        return;
    }
    default: dc->Rectangle(a.x(), a.y(), b.x(), b.y()); return;
    }
}

void DrawTrackedPolyline(TCZelOp& op, fw::DC* dc, TCPage* page, const std::vector<TPoint>& points, bool useXor,
    bool axisColouring)
{
    if (!dc || !page)
        return;
    // Sets the raster operation itself, so it does not depend on the caller's; with useXor a
    // second call over the same points removes the line.
    const int rop = dc->SetROP2(useXor ? fw::R2_XORPEN : fw::R2_COPYPEN);
    for (size_t i = 1; i < points.size(); ++i) {
        // Freehand segments go through DrawTrackingShape for the document's stroke pen instead of
        // the dotted one.
        if (op.m_mouseMode == 14) {
            DrawTrackingShape(op, dc, page, points[i - 1], points[i], useXor);
            continue;
        }
        const fw::LogPen pen = axisColouring ? SegmentPen(op.m_mouseMode, points[i - 1], points[i]) : DottedBlack();
        const fw::LogPen old = dc->SelectPen(pen);
        const QPoint a = ToDevice(op, page, points[i - 1]), b = ToDevice(op, page, points[i]);
        dc->MoveTo(a.x(), a.y());
        dc->LineTo(b.x(), b.y());
        dc->SelectPen(old);
    }
    dc->SetROP2(rop);
}

bool TrackRectangle(TCZelOp& op, fw::DC* dc, TCMouseHit& hit, bool creation)
{
    TCPage* page = hit.page;
    if (!dc || !page)
        return false;
    const int mode = op.m_mouseMode;
    const bool creating = creation && mode >= 2;
    const int handle = LastHandleSize().pageUnits;
    TrackerDC saved(dc);
    const TPoint start = StartPoint(op, page, hit);
    hit.tracked.clear();
    hit.tracked.push_back(start);
    bool cancelled = false, doubleClick = false;
    do {
        hit.drawn = 0;
        hit.endKey = 0;
        TPoint drawnA = start, drawnB = start;
        // The pen of the outline now on screen. It changes between cyan and dotted black, so
        // erasing needs the one last used.
        fw::LogPen drawnPen;
        bool mirrored = false;
        bool passDone = false;
        while (!passDone) {
            if (!hit.NextInput()) {
                cancelled = true;
                break;
            }
            if (hit.endKey == 1) {
                cancelled = true;
                break;
            }
            // Other keys and messages are passed over here; only end key 1 cancels.
            if (hit.endKey || !IsMouseMessage(hit.message))
                continue;
            const TPoint pointer = InputPagePoint(op, page, hit, true);
            TPoint b = pointer;
            if (creating && mode == 16) {
                // The height comes from the width, rounded to the nearest unit, and the pointer
                // decides only whether it goes up or down: width 90 at ratio 0.5 gives 45.
                const int32_t height = int32_t(std::abs(b.x - start.x) * GetShapeAspectRatio(op) + 0.5);
                b.y = start.y + Sign(pointer.y - start.y) * height;
            } else if (creating && (hit.keyState & MK_SHIFT)) {
                // Shift takes the shorter side for both directions: an offset of (80, -50) becomes
                // (50, -50).
                const int32_t side = std::min(std::abs(b.x - start.x), std::abs(b.y - start.y));
                b = {start.x + Sign(b.x - start.x) * side, start.y + Sign(b.y - start.y) * side};
            }
            const bool centred = (hit.keyState & MK_CONTROL) || DrawFromCentreOption();
            // From the centre, the start is the middle and the far corner is mirrored: start 100
            // and pointer 130 give 70 to 130.
            TPoint a = centred ? Mirror(b, start) : start;
            ClampPointToPage(page, a);
            ClampPointToPage(page, b);
            if (creating && !hit.drawn && hit.tracked.size() == 1) {
                // In mode 2 a release before anything is drawn is accepted, with the release point
                // as the second point, so a plain click can create the object.
                if (hit.message == WM_LBUTTONUP && mode == 2) {
                    hit.tracked.push_back(pointer);
                    passDone = true;
                    continue;
                }
                if (hit.message == WM_LBUTTONDBLCLK) {
                    cancelled = true;
                    break;
                }
                // Until the pointer has moved by the handle size in one direction nothing is
                // drawn. A release in that area is skipped as well, so tracking goes on with the
                // button up and a later release ends it.
                if (std::abs(pointer.x - start.x) < handle && std::abs(pointer.y - start.y) < handle)
                    continue;
            }
            // Redraws only when a corner changed. The old outline has to come off with its own
            // corners and pen before these are overwritten.
            if (!hit.drawn || a.x != drawnA.x || a.y != drawnA.y || b.x != drawnB.x || b.y != drawnB.y) {
                if (hit.drawn)
                    DrawWithPen(op, dc, page, drawnA, drawnB, drawnPen);
                hit.drawn = 1;
                // The old outline is already erased and the new one not yet drawn, so the scroll
                // carries no feedback with it.
                if (OutsideClient(op, DeviceOfInput(op, hit))) {
                    op.AutoScroll(dc, DeviceOfInput(op, hit), kAutoScrollStep, -1, false);
                    fw::RefreshMouseCursor();
                }
                // Cyan shows that the rectangle being created is exactly square.
                drawnPen = creating && std::abs(b.x - a.x) == std::abs(b.y - a.y) ? SolidCyan() : DottedBlack();
                DrawWithPen(op, dc, page, a, b, drawnPen);
                drawnA = a;
                drawnB = b;
                mirrored = centred;
                ShowTrackedSize(op, a, b);
            }
            // Tested after the redraw, so the corner at the moment of release is the one that is
            // kept.
            if (hit.message == WM_LBUTTONUP || hit.message == WM_LBUTTONDBLCLK) {
                doubleClick = hit.message == WM_LBUTTONDBLCLK;
                passDone = true;
            } else if (hit.message == WM_RBUTTONDOWN) {
                cancelled = true;
                break;
            }
        }
        if (hit.drawn) {
            // The last outline comes off on cancel too.
            DrawWithPen(op, dc, page, drawnA, drawnB, drawnPen);
            if (!cancelled) {
                // When drawn from the centre the press point is no corner, so the mirrored corner
                // takes its place.
                if (mirrored)
                    hit.tracked[0] = drawnA;
                hit.tracked.push_back(drawnB);
            }
        }
    } while (creating && hit.tracked.size() < 2 && !doubleClick && !cancelled);
    EndTrackedSize(op);
    // Emptying the list is how a cancelled gesture reports that there are no points.
    if (cancelled)
        hit.tracked.clear();
    return hit.tracked.size() > 1;
}

// Tracks lines and polygons one segment per pass, each starting at the last point kept. The
// two-point modes stop at the second point and mode 13 at the third; the rest go on until a double
// click, a key, a click on the last point or, in mode 10, a return to the start marker.
bool TrackPoints(TCZelOp& op, fw::DC* dc, TCMouseHit& hit)
{
    TCPage* page = hit.page;
    const int mode = op.m_mouseMode;
    if (!dc || !page || !IsPointMode(mode))
        return false;
    const int handle = LastHandleSize().pageUnits;
    TrackerDC saved(dc);
    const TPoint start = StartPoint(op, page, hit);
    hit.tracked.clear();
    hit.tracked.push_back(start);
    const TRect marker = MarkerRect(start, handle);
    if (mode == 10)
        DrawMarker(op, dc, page, marker);
    // The segments that stay drawn between passes (all but the rubber segment of the two-point modes).
    const bool keepsSegments = !IsStraightLineMode(mode) && mode != 15;
    bool cancelled = false, done = false;
    while (!done) {
        const TPoint segStart = hit.tracked.back();
        hit.drawn = 0;
        hit.endKey = 0;
        TPoint drawnA = segStart, drawnB = segStart;
        fw::LogPen drawnPen;
        bool doubleClick = false, keyEnded = false;
        bool passDone = false;
        while (!passDone) {
            if (!hit.NextInput()) {
                cancelled = true;
                break;
            }
            // Unlike in TrackRectangle, a key other than end key 1 or a message that is not a
            // mouse message ends the pass and keeps the points gathered so far.
            if (hit.endKey || !IsMouseMessage(hit.message)) {
                cancelled = hit.endKey == 1;
                keyEnded = true;
                break;
            }
            const TPoint pointer = InputPagePoint(op, page, hit, true);
            TPoint b = pointer;
            if (hit.keyState & MK_SHIFT) {
                const int32_t dx = b.x - segStart.x, dy = b.y - segStart.y;
                const int32_t ax = std::abs(dx), ay = std::abs(dy);
                // True when the smaller offset is less than half the larger. (100, 40) gives 140 <
                // 180 and snaps to horizontal; (100, 60) gives 160 against 120 and becomes the
                // diagonal (60, 60).
                if (ax + ay < 3 * std::abs(ax - ay)) {
                    if (ax > ay)
                        b.y = segStart.y;
                    else
                        b.x = segStart.x;
                } else {
                    const int32_t side = std::min(ax, ay);
                    b = {segStart.x + Sign(dx) * side, segStart.y + Sign(dy) * side};
                }
            }
            const bool centred = IsStraightLineMode(mode) && ((hit.keyState & MK_CONTROL) || DrawFromCentreOption());
            TPoint a = centred ? Mirror(b, segStart) : segStart;
            ClampPointToPage(page, a);
            ClampPointToPage(page, b);
            // Applies to the first segment only. Small moves, and the release of a plain click,
            // are ignored until the pointer has left the start by the handle size.
            if (!hit.drawn && hit.tracked.size() == 1) {
                if (hit.message == WM_LBUTTONDBLCLK) {
                    cancelled = true;
                    break;
                }
                if (std::abs(pointer.x - segStart.x) < handle && std::abs(pointer.y - segStart.y) < handle)
                    continue;
            }
            if (!hit.drawn || a.x != drawnA.x || a.y != drawnA.y || b.x != drawnB.x || b.y != drawnB.y) {
                // The old rubber segment goes before drawnPen and its end points are replaced, as
                // XOR needs the same values to remove it.
                if (hit.drawn)
                    DrawWithPen(op, dc, page, drawnA, drawnB, drawnPen);
                hit.drawn = 1;
                drawnPen = mode == 12 || mode == 13 || mode == 15 ? DottedBlack() : SegmentPen(mode, a, b);
                DrawWithPen(op, dc, page, a, b, drawnPen);
                drawnA = a;
                drawnB = b;
                ShowTrackedSize(op, a, b);
                if (OutsideClient(op, DeviceOfInput(op, hit))) {
                    // The scroll moves what is drawn: everything comes off first and goes back after.
                    DrawWithPen(op, dc, page, a, b, drawnPen);
                    if (keepsSegments)
                        DrawTrackedPolyline(op, dc, page, hit.tracked, true, true);
                    if (mode == 10)
                        DrawMarker(op, dc, page, marker);
                    op.AutoScroll(dc, DeviceOfInput(op, hit), kAutoScrollStep, -1, false);
                    if (mode == 10)
                        DrawMarker(op, dc, page, marker);
                    if (keepsSegments)
                        DrawTrackedPolyline(op, dc, page, hit.tracked, true, true);
                    DrawWithPen(op, dc, page, a, b, drawnPen);
                    fw::RefreshMouseCursor();
                }
            }
            if (hit.message == WM_LBUTTONUP || hit.message == WM_LBUTTONDBLCLK) {
                doubleClick = hit.message == WM_LBUTTONDBLCLK;
                passDone = true;
            } else if (hit.message == WM_RBUTTONDOWN) {
                cancelled = true;
                break;
            }
        }
        // Ending inside the marker closes the polygon. It needs at least two points already kept,
        // and the end itself is not added.
        const bool closing = mode == 10 && hit.drawn && hit.tracked.size() > 1 && InMarker(marker, drawnB);
        const bool moved = drawnB.x != segStart.x || drawnB.y != segStart.y;
        const bool appended = hit.drawn && !cancelled && moved && !closing;
        // The rubber segment is erased unless it has just become a kept one; kept segments come
        // off together after the loop.
        if (hit.drawn && (!keepsSegments || !appended))
            DrawWithPen(op, dc, page, drawnA, drawnB, drawnPen);
        if (appended) {
            // The drawn start differs from the kept one when the line was mirrored about it or
            // clamped to the page; the drawn one then becomes the first point.
            if (drawnA.x != segStart.x || drawnA.y != segStart.y)
                hit.tracked[0] = drawnA;
            hit.tracked.push_back(drawnB);
        }
        const size_t count = hit.tracked.size();
        // Checked after the segment is appended, so the point of a double click or of a key press
        // is still included when the pointer had moved. In the open-ended modes a click that has
        // not moved from the last point also finishes.
        if (cancelled || closing)
            done = true;
        else if (IsStraightLineMode(mode) || mode == 15)
            done = count >= 2;
        else if (mode == 13)
            done = count >= 3;
        else
            done = doubleClick || keyEnded || (hit.drawn && count > 1 && !moved);
    }
    // Erases the kept segments by drawing them once more, with the pens that each segment's points
    // give again.
    if (keepsSegments)
        DrawTrackedPolyline(op, dc, page, hit.tracked, true, true);
    if (mode == 10) {
        DrawMarker(op, dc, page, marker);
        // The area redrawn is 20 page units larger than the marker on every side.
        const TRect grown{marker.left - 20, marker.top - 20, marker.right + 20, marker.bottom + 20};
        InvalidatePageRect(op.GetDocument(), page, grown);
    }
    EndTrackedSize(op);
    if (cancelled)
        hit.tracked.clear();
    return hit.tracked.size() > 1;
}

// Collects a point for each change of position, clamped to the page but not snapped. A release,
// any end key or any other message ends the stroke and keeps what was collected; there is no
// cancel here. A click without movement leaves one point and returns false.
bool TrackFreehand(TCZelOp& op, fw::DC* dc, TCMouseHit& hit)
{
    TCPage* page = hit.page;
    if (!dc || !page || op.m_mouseMode != 14)
        return false;
    TrackerDC saved(dc);
    const fw::LogPen pen = dc->SelectPen(DottedBlack());
    hit.tracked.clear();
    hit.tracked.push_back(hit.pagePoint);
    bool drawn = false;
    while (hit.NextInput()) {
        if (hit.endKey || !IsMouseMessage(hit.message))
            break;
        TPoint p = InputPagePoint(op, page, hit, false);
        ClampPointToPage(page, p);
        const TPoint last = hit.tracked.back();
        // Repeated positions are left out, so neighbouring points always differ.
        if (p.x != last.x || p.y != last.y) {
            if (OutsideClient(op, DeviceOfInput(op, hit))) {
                DrawStroke(op, dc, page, hit.tracked);
                op.AutoScroll(dc, DeviceOfInput(op, hit), kAutoScrollStep, -1, false);
                DrawStroke(op, dc, page, hit.tracked);
            }
            DrawTrackingShape(op, dc, page, last, p, false);
            hit.tracked.push_back(p);
            drawn = true;
        }
        if (hit.message == WM_LBUTTONUP)
            break;
    }
    if (drawn)
        DrawStroke(op, dc, page, hit.tracked);
    dc->SelectPen(pen);
    return hit.tracked.size() > 1;
}

// Runs the whole creation: checks, tracking, building the frame, undo, selection and repainting.
// Returns true only when a frame was made; on other ways out after the tracking starts, the hit
// record's points have been cleared.
bool CreateObjectByDrag(TCZelOp& op, TCMouseHit& hit)
{
    CZelDoc* doc = op.GetDocument();
    // The mode of the press is kept for choosing the tracker and the undo text, while the test
    // before the selection reads m_mouseMode afresh, as it may be 1 by then.
    const int mode = op.m_mouseMode;
    if (op.m_objectState != 0 || mode < 2 || !hit.page || !doc)
        return false;
    hit.UpdateCursor(mode, op.m_objectState, doc, (hit.keyState & MK_CONTROL) != 0);
    op.DeselectAll();
    op.m_rememberedPage = int16_t(hit.page->m_pageNumber);
    fw::DC* dc = op.GetViewDC();
    if (!dc)
        return false;
    bool tracked = false;
    if (IsRectangleMode(mode))
        tracked = TrackRectangle(op, dc, hit, true);
    else if (IsPointMode(mode))
        tracked = TrackPoints(op, dc, hit);
    else if (mode == 14)
        tracked = TrackFreehand(op, dc, hit);
    // The DC goes back whether or not the tracking succeeded, and before the frame is built.
    op.ReleaseViewDC(dc);
    if (!tracked) {
        hit.tracked.clear();
        return false;
    }
    TCFrame* frame = op.CreateShapeByMode(hit);
    // The reset comes after the creation, which still needs the tracked points and page.
    hit.Reset();
    if (!frame)
        return false;
    TCUndoManager* undo = op.GetUndoManager();
    std::unique_ptr<TCUndoRecord> record;
    // A record is made only while undo is recording, and after the frame exists, since it
    // describes that frame.
    if (undo && undo->m_recording) {
        record.reset(undo->CreateFrameStateRecord(&op, frame, 1, 0));
        // A change that no record describes: older records would replay over it.
        if (!record)
            undo->Clear();
    }
    // The new frame joins the selection, which DeselectAll emptied before the tracking, unless the
    // mode is now 1.
    if (op.m_mouseMode != 1 && op.GetSelection())
        op.GetSelection()->AddTail(frame);
    if (record) {
        // The overrides choose the text of the undo step: mode 2 and modes 150 and 151 name a
        // command, mode 112 the table text, and other modes the shape text. They have to be set
        // before PushAction and cleared after it, or the next action would carry the same text.
        if (mode == 2) {
            undo->m_commandOverride = 1;
            undo->m_commandOverrideId = kTextBoxCommand;
        } else if (mode == 150 || mode == 151) {
            // The view's command posted by the creation closes the group.
            if (op.GetView())
                undo->SetGroupMode(1, 0);
            undo->m_commandOverride = 1;
            undo->m_commandOverrideId = kPlainBoxCommands[mode - 150];
        } else {
            undo->m_descriptionOverride = 1;
            undo->m_descriptionOverrideId = mode == 112 ? kTableDescription : kShapeDescription;
        }
        undo->PushAction(kFramesInserted, record);
        undo->m_commandOverride = undo->m_descriptionOverride = 0;
        undo->m_commandOverrideId = 0;
        undo->m_descriptionOverrideId = 0;
    }
    InvalidateFrameArea(doc, frame);
    return true;
}

// Connects the input and range commands to this code through function hooks; until it has run,
// those two hooks do not lead here. The drag hook drops the result, while the rectangle hook hands
// back what CreatePlacedRectangle returns.
void InstallCreationServices()
{
    InputServices().createObjectByDrag = [](TCZelOp& op, TCMouseHit& hit) { CreateObjectByDrag(op, hit); };
    RangeCommandServices().createRectangleShape = [](TCZelOp& op, TCPage& page, const TRect& rect) {
        return CreatePlacedRectangle(op, page, rect);
    };
}
