// Creation tracking: the modal gesture of the drawing modes (mouse mode 2 and above) that starts
// with a press on a page. It tracks a dragged rectangle, clicked points or a freehand stroke on the
// program's input pump with XOR feedback, snapping, constraints (Shift, Ctrl or the draw-from-
// centre option, the auto-shape's aspect ratio) and autoscrolling, leaves the tracked page points
// in the hit record, makes the object of the mode and records one undo step. The rectangle
// tracker is also the rubber band of the object loop (creation false).
//
// User-interface thread only.
#pragma once

#include <vector>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCPage;
class TCZelOp;
struct TCMouseHit;

// The whole creation gesture from the press in the hit record; true when an object was made
// (it is then selected, unless the creation left the view in text mode).
bool CreateObjectByDrag(TCZelOp& op, TCMouseHit& hit);
// Rectangle tracking; true when two points were tracked (Esc, the right button or a double click
// before anything was drawn cancel and leave no points).
bool TrackRectangle(TCZelOp& op, fw::DC* dc, TCMouseHit& hit, bool creation);
// Click-by-click tracking of modes 3, 4, 5, 9, 10, 12, 13 and 15; true when more than one point
// was tracked.
bool TrackPoints(TCZelOp& op, fw::DC* dc, TCMouseHit& hit);
// The freehand stroke of mode 14; true when more than one point was tracked.
bool TrackFreehand(TCZelOp& op, fw::DC* dc, TCMouseHit& hit);
// Height over width of the pending auto-shape code while it is drawn in mode 16.
double GetShapeAspectRatio(const TCZelOp& op);
// The feedback of the current mode between two page points, with the pen the caller selected
// (mode 14 selects the document's default pen, in copy mode unless useXor).
void DrawTrackingShape(TCZelOp& op, fw::DC* dc, TCPage* page, TPoint from, TPoint to, bool useXor);
// Every segment of the tracked points; axis colouring gives each segment the trackers' pen rule
// (solid cyan when level or upright in the straight-line modes), else a dotted black pen.
void DrawTrackedPolyline(TCZelOp& op, fw::DC* dc, TCPage* page, const std::vector<TPoint>& points, bool useXor,
    bool axisColouring);

// Installs the creation gesture at start-up (the view's creation-mode press and the view's
// rectangle command).
void InstallCreationServices();
