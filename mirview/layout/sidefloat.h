#pragma once

class TCFrame;

// Whether the frame floats at the left or right edge of its paragraph (positioned from the
// paragraph, with a side in bits 5-6 of the byte after its basis: 1 left, 2 and 3 right).
bool IsSideFloatingFrame(const TCFrame* frame);
// Such a frame goes to the top of its anchor's line at that edge; whether it moved. The line
// composer calls it as it commits the anchor's line, so every relayout keeps the frame there.
bool PlaceSideFloatingFrame(TCFrame* frame);
