// Frame anchors and text upkeep after frame changes: dropping a trailing empty paragraph line from
// a text frame, the anchor mark of a selected page-anchored frame, and the element copy of node
// arrays. User-interface thread only.
#pragma once

#include <functional>

namespace fw {
class DC;
}
struct TCDrawContext;
class CZelDoc;
class TCFrame;
class TCLine;

// What the upkeep asks of the caret subsystem: a caret, block end or remembered position on the
// removed line moves to the start of the line before it.
struct TCFrameUpkeepServices {
    std::function<void(CZelDoc* doc, TCLine* removed, TCLine* previous)> moveCaretOffLine;
};
TCFrameUpkeepServices& FrameUpkeepServices();

// Removes the last line of a text frame when it holds nothing but a paragraph end and another
// line comes before it in the text; true when a line was removed.
bool PlaceCaretAtFrameEnd(CZelDoc* doc, TCFrame* frame);
// Draws the anchor mark of a page-anchored frame with an anchor line: a small solid box at the
// anchor position, in the context's device units (the caller erases by invalidating).
void DrawAnchorMark(TCDrawContext* ctx, fw::DC* dc, TCFrame* frame);
