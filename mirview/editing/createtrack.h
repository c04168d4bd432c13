// Creation tracking as the object-mode gestures use it: the rectangle tracker that also serves as
// the rubber band of the selection click, and the table frame the table pen makes from the
// rectangle it drew. User-interface thread only.
#pragma once

namespace fw {
class DC;
}
class TCFrame;
class TCPage;
class TCZelOp;
struct TCMouseHit;
struct TRect;

// Tracks a rectangle from the hit's page point until the release, leaving the corners in the
// hit's tracked points (page units); creationFlag 0 is the rubber band (one pass, no threshold).
// True when two points were tracked.
bool TrackRectangle(TCZelOp& op, fw::DC* dc, TCMouseHit& hit, int creationFlag);
// A table frame on the page from the rectangle (page units) with the table manager's row and
// column counts; null when none is made.
TCFrame* CreateTableObject(TCZelOp& op, TCPage* page, const TRect& rect);
