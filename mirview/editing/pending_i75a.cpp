// Temporary definitions of entry points other branches build, so that this branch links. Each
// does the least: nothing moves, nothing is made.
#include "editing/createtrack.h"
#include "editing/mousehit.h"

bool TrackRectangle(TCZelOp&, fw::DC*, TCMouseHit& hit, int)
{
    hit.tracked.clear();
    return false;
}

TCFrame* CreateTableObject(TCZelOp&, TCPage*, const TRect&) { return nullptr; }
