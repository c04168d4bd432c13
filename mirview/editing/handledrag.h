// Handle drags of selected objects: the resize drag, the rotation and slant drag, the edit-point
// drag (with connector ends linking to the connection points of shapes) and the adjust-handle
// drag of auto-shapes. The drags themselves are TCZelOp members (DragResizeHandle and its
// siblings); they run modal on the input pump with the mouse held, draw their XOR feedback twice
// on the view's device context and change the document only on release. What they share, and
// what the scaling reads afterwards, is here. User-interface thread only.
#pragma once

#include <cstdint>

#include <QPoint>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCFrame;
class TCPage;
class TCStatusObject;
class TCZelOp;

// The program-wide reference of the last resize drag (device units of the frame's page): the
// point that stays, the dragged handle's start point and the resize kind (for a corner the number
// of the corner that stays, 1-4; for an edge handle its own number, 5-8), with the handle and
// whether the drag was mirrored about the centre.
struct TCResizeReference {
    QPoint fixed;
    QPoint start;
    int kind = 0;
    int handle = 0;
    bool mirrored = false;
};
TCResizeReference& ResizeReference();

// Handle 1 gives kind 3, 2 gives 4, 3 gives 1, 4 gives 2; edge handles 5-8 their own number; 0
// for anything else.
int ResizeKindOfHandle(int handle);
// Sets the program-wide reference for a handle of a device rectangle.
void SetResizeReference(int handle, const TRect& deviceRect);

// Keeps the proportions of the rectangle between the fixed point (the program-wide reference) and
// the reference point while a corner is dragged: the axis that grew more is recomputed from the
// other. Edge kinds (5-8) are left alone.
void ConstrainToAspectRatio(int kind, int referenceX, int referenceY, int& x, int& y);

// The whole angle of a rotation drag from the difference of the pointer's angle and the start
// angle (degrees): steps of 5 degrees, of 1 with Shift, rounded to the nearest step the same way
// whichever way the pointer turns.
int RotationStepAngle(double difference, bool fine);
// The angle as the status bar shows it, 0-359.
int ShownAngle(int angle);

// Segment of a line dragged with Shift: laid on the axis it is within about 26.6 degrees of, else
// on the diagonal keeping the shorter extent. `from` is the other end.
QPoint ConstrainLineSegment(QPoint from, QPoint to);

// Frames of types 5-7 whose drawing object still has its regular geometry (no point list).
bool IsConvertibleShapeFrame(const TCFrame* frame);
// The last plain shape (types 5-7) of the page's anchored frames with an edge midpoint within
// 3 device pixels of the device point; null when none.
TCFrame* FindConnectionTarget(TCZelOp& op, TCPage* page, QPoint device);
// Mode 0 hides the connection points of every shape of the page; mode 1 shows those of the
// shapes near the pointer, highlights the one under it and returns the first shape with a
// connection point under the pointer (null when none). dc may be null (nothing drawn).
TCFrame* MarkConnectionPoints(TCZelOp& op, fw::DC* dc, TCPage* page, QPoint device, int mode);

// The status prompts of the drags.
constexpr int kResizePrompt = 9512;
constexpr int kRotatePrompt = 9513;
constexpr int kEditPointPrompt = 9514;
// The main frame's status bar for a gesture's prompt and panes; none without one (headless) and
// none in a document embedded in a container (whose host has its own bar).
TCStatusObject* GestureStatus(const TCZelOp& op);
// Shows a prompt through the gesture's status bar.
void ShowDragPrompt(const TCZelOp& op, int stringId);
// Whether resizing and drawing go about the centre without Ctrl (the options' byte 642).
bool DrawFromCentreOption();
