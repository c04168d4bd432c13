// Temporary definitions of entry points other branches build, so that this branch links. Each
// does the least: nothing moves, nothing is made.
#include "editing/createtrack.h"
#include "editing/frameoffset.h"
#include "editing/mousehit.h"
#include "editing/zelop.h"

bool TrackRectangle(TCZelOp&, fw::DC*, TCMouseHit& hit, int)
{
    hit.tracked.clear();
    return false;
}

TCFrame* CreateTableObject(TCZelOp&, TCPage*, const TRect&) { return nullptr; }

void TCZelOp::DropSelectedFrames(fw::DC*, int, int, uint32_t, bool, bool) {}

void TCZelOp::ClampMoveToPage(TCPage*, int&, int&, int, int, int, int) {}

bool TCZelOp::DragResizeHandle(fw::DC*, TCMouseHit&) { return false; }
bool TCZelOp::DragRotateHandle(fw::DC*, TCMouseHit&) { return false; }
bool TCZelOp::DragEditPoint(fw::DC*, TCMouseHit&) { return false; }
