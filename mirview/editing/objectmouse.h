// Object mode with the mouse: what the gestures of TCZelOp::OnObjectMouse share beyond the
// operation object (the last button-down position, the rectangle a move drag tracks), the
// selection of the frames inside a rubber band, and the change of the object tool state that a
// second click or a double click on a selected frame makes. User-interface thread only.
#pragma once

#include <QPoint>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCFrame;
class TCZelOp;
struct TCMouseHit;

// The last button-down position (device); the resize drag overwrites it with its fixed corner.
QPoint& LastButtonDownPoint();

// While a move drag runs: the device edges of the moved outline along one axis (horizontal: left
// and right) and the press point on that axis; false when no move drag runs.
bool GetTrackedEdges(bool horizontal, int& leading, int& trailing, int& anchor);

// After the rubber band: the frames of the hit's page wholly inside the band (page units) become
// the selection, or with shift are toggled against it; 1 when the page has anchored frames.
int SelectFramesInBand(TCZelOp& op, fw::DC* dc, TCMouseHit& hit, const TRect& band, bool shift);

// A click without moving on an already selected frame (doubleClick false), or the double click that
// follows such a click: the frame's tool state goes on to its next value, the marks redrawn.
void CycleToolStateOfFrame(TCZelOp& op, fw::DC* dc, TCFrame* frame, bool doubleClick);

// Draws the selection marks of the whole selection off or on.
void DrawSelectedMarks(TCZelOp& op, fw::DC* dc, bool show);
