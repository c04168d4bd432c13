// Tracking outlines: the XOR outlines the mouse handlers draw on the view while a frame is
// created, resized or moved, or a connector end is dragged. Drawing an outline a second time with
// the same arguments removes it. The mouse handlers own the drag loop and the drag state; these
// functions only draw (and record where they drew, for the erase). User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QPoint>
#include <QRect>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCFrame;
class TCPage;

// The editing engine's drag state, in view pixels.
struct TCDragState {
    QPoint anchor;       // fixed corner of a resize, press point of a creation or move
    QPoint press;        // where the button went down (an edge resize: the dragged edge's corner)
    int handle = 0;      // 1-4 corners, 5 top, 6 right, 7 bottom, 8 left; other values create
    QPoint last;         // where the current outline was drawn
    QRect pressFrameRect;     // moves: the frame's device rectangle at the press
    QRect pressSelectionRect; // moves: the whole selection's bounding rectangle at the press
    TCPage* movePage = nullptr; // moves: the page under the pointer, kept for the erase
};

// What the outlines need of the editing engine: page and view conversions and the mode keys.
class TCTrackingHost {
public:
    virtual ~TCTrackingHost() = default;
    virtual QRect PageToDeviceRect(TCPage* page, const TRect& r) = 0;
    virtual TPoint DeviceToPageXY(TCPage* page, QPoint p) = 0;
    virtual QPoint ClampToPageDevice(TCPage* page, QPoint p) = 0;
    virtual TCPage* PageFromPoint(QPoint p) = 0;
    // The offset, limited so that the rectangle stays on the page.
    virtual QPoint ClampMoveToPage(TCPage* page, QPoint offset, const QRect& bounds) = 0;
    virtual QPoint FrameToDeviceXY(TCFrame* frame, TPoint p) = 0;
    // The corner (1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left) of a line's first point.
    virtual int CompareEdges(TCFrame* line) = 0;
    // Draw-from-centre option set or Ctrl held.
    virtual bool IsSymmetricMode() = 0;
    virtual int SelectionCount() = 0;

    TCDragState drag;
};

void DrawResizeTracking(TCTrackingHost& op, fw::DC& dc, int x, int y, TCFrame* frame);
// Draws the outline again at the last drawn point; modeChanged tells whether the symmetric mode
// changed since it was drawn.
void EraseResizeTracking(TCTrackingHost& op, fw::DC& dc, TCFrame* frame, bool modeChanged);
// Whether the tracked rectangle is square to the whole millimetre (a line: level or upright).
bool IsTrackedSquare(TCTrackingHost& op, int x, int y, TCFrame* frame);
// Quarter of the ellipse centred at (x1, y2) from (x1, y1) to (x2, y2).
void DrawTrackingArc(fw::DC& dc, int x1, int y1, int x2, int y2);
void DrawMoveTracking(TCTrackingHost& op, fw::DC& dc, QPoint pointer, TCFrame* frame, bool withBounds);
void EraseMoveTracking(TCTrackingHost& op, fw::DC& dc, TCFrame* frame, bool withBounds);

// A connector being re-attached: the page, its connector frame, the end being moved and the frame
// under the pointer.
struct TCTrackingLink {
    TCPage* page = nullptr;
    TCFrame* connector = nullptr;
    int endIndex = 0;
    TCFrame* target = nullptr;
};

// What the connector outline needs of the drawing objects and the engine.
class TCConnectorTrackingHost {
public:
    virtual ~TCConnectorTrackingHost() = default;
    virtual TPoint DeviceToPagePoint(TCPage* page, QPoint p) = 0;
    // The route between the points (page twips) relative to boxTopLeft; false when nothing can be
    // routed.
    virtual bool RouteConnector(const TCTrackingLink& link, TPoint from, TPoint to, bool newConnector,
                                std::vector<TPoint>& route, TPoint& boxTopLeft) = 0;
    virtual int DpiX() = 0;
    virtual int DpiY() = 0;
    virtual int Zoom() = 0;
    // The page's top-left in view pixels.
    virtual QPoint PageOrigin(TCPage* page) = 0;
};

void DrawTrackingOutline(TCConnectorTrackingHost& op, fw::DC& dc, const TCTrackingLink& link, QPoint from, QPoint to,
                         bool inPageUnits, bool newConnector);
