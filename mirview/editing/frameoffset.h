// Moving a frame's laid-out text and what hangs on it without composing it again: the lines'
// tops and character positions, and the frames anchored in those lines. User-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
struct TRect;

// Walks the frame's laid-out lines from the first: with shiftLines, moves each line that is laid
// out (not pending, positions valid, with nodes) by (dx, dy); either way frames anchored like
// characters in those lines move by (dx, dy) and the others are placed at their anchors. Returns
// the last line visited.
TCLine* OffsetFrameText(CZelDoc* doc, TCFrame* frame, int32_t dx, int32_t dy, int shiftLines);
// A frame positioned from its anchor paragraph goes where its anchor line says.
void PlaceFrameAtAnchor(TCFrame* frame);
// Moves one frame by (dx, dy) page units with everything that hangs on it; with reroute,
// connectors attached to it follow.
void MoveFrameToPage(CZelDoc* doc, TCPage* page, TCFrame* frame, int32_t dx, int32_t dy, bool reroute);
// Gives the frame a new rectangle with its content adapted to the new size.
void ResizeFrame(CZelDoc* doc, TCPage* page, TCFrame* frame, const TRect& rect);
