// Handle editing of drawing objects: what the handle drags need of the objects and what they
// apply on release: edit-point neighbours and feedback, the new position of an edit point (a
// connector end attaching to a connection point), rotation and slant outlines and their
// application, the scaling of the selected frames by a resize handle, the conversion of a plain
// shape into its text-box equivalent, and command 4510 (the edit-point state). User-interface
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QPoint>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCFrame;
class TCPage;
class TCZelOp;

// Command 4510: only drawing objects, connectors and text art stay selected, and the object
// state becomes 5 (edit points).
void StartEditPoints(TCZelOp& op, fw::DC* dc);
// The view's update rule of command 4510: enabled while a frame the command keeps is selected.
bool CanStartEditPoints(const TCZelOp& op);

// The neighbours of edit point `index` (frame units) and the feedback form (0-4).
int GetEditPointNeighbours(TCFrame* frame, int index, TPoint& previous, TPoint& next);
// The rubber band of an edit point (device points) by its form.
void DrawEditPointFeedback(fw::DC& dc, int form, QPoint previous, QPoint point, QPoint next);

// Moves edit point `index` of the frame to the device point; a connector end with a link target
// attaches to the target's connection point near the point (or only moves when none is near).
void ApplyEditPointDrag(TCZelOp& op, fw::DC* dc, TCFrame* frame, TCPage* page, int index, TCFrame* target,
                        QPoint device);
// Attaches a connector end (0 start, else end) to connection point `site` of the target.
bool LinkConnectorEnd(TCZelOp& op, TCFrame* connector, int end, TCFrame* target, int site);
// A plain rectangle, rounded rectangle or ellipse replaced by a text box holding the equivalent
// auto-shape (200 square corners, 207 rounded, 107 ellipse) in its place; the new frame, or null.
TCFrame* ConvertShapeToTextBox(TCZelOp& op, TCFrame* frame);

// The four corners of a rectangle turned about the centre by the angle (degrees, counter-
// clockwise on screen), and the parallelogram of a side handle (5-8) dragged to the pointer.
std::vector<QPoint> RotatedOutline(const TRect& rect, QPoint centre, int angle);
std::vector<QPoint> SlantedOutline(const TRect& rect, QPoint pointer, int handle);
void DrawRotationFeedback(fw::DC& dc, const TRect& rect, QPoint centre, int angle);
void DrawSlantFeedback(fw::DC& dc, const TRect& rect, QPoint pointer, int handle);
// Whether every corner of the outline (device points) lies on a page.
bool CheckSlantFeedback(TCZelOp& op, const std::vector<QPoint>& outline);
// Turns the frame and its drawing object about the page point by the angle.
void ApplyRotation(TCZelOp& op, TCFrame* frame, TPoint centre, int angle);
// Slants the frame by the side handle (5-8) to the pointer (device).
void ApplySlant(TCZelOp& op, TCFrame* frame, QPoint pointer, int handle);

// The scaling of a resize handle, page units: the fixed point F, the handle's start point H, the
// resize kind and the factors (a plain difference on an axis whose denominator is 0).
struct TCHandleScale {
    int kind = 0;
    TPoint fixed;
    TPoint start;
    float factorX = 1;
    float factorY = 1;
    bool plainX = false;
    bool plainY = false;
    bool scaleX = false;
    bool scaleY = false;
    // 1 keeps a line vertical, 2 horizontal.
    int straightLine = 0;
};
// The factors for the dragged position P.
TCHandleScale ComputeHandleScale(int kind, TPoint fixed, TPoint start, TPoint dragged);
// The rectangle of a frame scaled by the handle (not normalised).
TRect ScaledRect(const TRect& rect, const TCHandleScale& scale);
// The corner that stays and the one that moves for a resize kind.
void GetHandleOppositePoint(int kind, const TRect& rect, int32_t& x, int32_t& y);
void GetHandlePoint(int kind, const TRect& rect, int32_t& x, int32_t& y);

// The resize drag's release: scales the selected frames so that the frame's handle reaches the
// device point.
void ApplyHandleResize(TCZelOp& op, TCFrame* frame, int x, int y);
// Scales the selected frames; false when a frame stopped the scaling (it and the frames after it
// keep their rectangles).
bool ScaleSelectedFrames(TCZelOp& op, TCPage* page, const std::vector<TCFrame*>& frames, const TCHandleScale& scale);
// A group's members; false when the group came out narrower or lower than 10 twips (nothing
// scaled).
bool ScaleFrameList(TCZelOp& op, TCFrame* group, const TCHandleScale& scale);

// Below this (twips) drawing objects stop the scaling and text boxes grow by it.
constexpr int32_t kMinimumScaledSize = 10;
// Text art is never smaller than this either way.
constexpr int32_t kMinimumTextArtSize = 150;
