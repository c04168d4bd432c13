// Frame anchors and text upkeep after frame changes: composing the text that selected frames
// affect, a text-anchored frame's anchor and page, dropping a trailing empty paragraph line from a
// text frame, the anchor mark of a selected page-anchored frame, the element copy of node arrays
// and the rectangle of a hyperlink's text. User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include "caret/position.h"
#include "model/modeltypes.h"

namespace fw {
class DC;
}
struct TCDrawContext;
class CZelDoc;
class TCFrame;
class TCLine;
class TCSelectionSet;
class TCZelOp;

// What the upkeep asks of the caret subsystem: a caret, block end or remembered position on the
// removed line moves to the start of the line before it.
struct TCFrameUpkeepServices {
    std::function<void(CZelDoc* doc, TCLine* removed, TCLine* previous)> moveCaretOffLine;
};
TCFrameUpkeepServices& FrameUpkeepServices();

// Removes the last line of a text frame when it holds nothing but a paragraph end and another
// line comes before it in the text; true when a line was removed.
bool PlaceCaretAtFrameEnd(CZelDoc* doc, TCFrame* frame);
// Where the anchor mark of a page-anchored frame with an anchor line goes, in page twips: at the
// anchor node on the line's baseline, lowered by half the line's extra spacing (across the line
// in vertical writing). False when the line's text frame is gone or the node has no position.
bool AnchorMarkPoint(CZelDoc* doc, const TCFrame* frame, TPoint& point);
// Draws (draw) the anchor mark of a selected page-anchored frame into the view's context, a small
// solid box, or erases it by invalidating the view around it (without erasing the background).
void DrawAnchorMark(TCZelOp* op, fw::DC* dc, TCFrame* frame, bool draw);

// What the upkeep reads of the selection (owner: the operation object, caret, hit testing and
// selection): the selected frames of a selection set, in selection order. Unset, no frame counts
// as selected.
struct TCSelectionServices {
    std::function<std::vector<TCFrame*>(TCSelectionSet* selection)> selectedFrames;
};
TCSelectionServices& SelectionServices();

// Composes again, and repaints, the text that the selected frames affect after they were moved,
// resized or changed: a text-anchored frame's anchor line; the page's text (or the cell's) for a
// frame with a wrap side or anchored in another text frame; else from the highest anchor line to
// the end of its text.
void ReflowAroundSelectedFrames(CZelDoc* doc, TCSelectionSet* selection);
// The same over frames given in selection order.
void ReflowAroundFrames(CZelDoc* doc, const std::vector<TCFrame*>& frames);

// The line and node index of the frame's anchor node: first on the frame's own page (its frame
// lists and the page's part of the anchored-frame list), then in every master and body page.
// False when no line holds it.
bool FindFrameAnchor(CZelDoc* doc, const TCFrame* frame, TCLine*& line, int& index);
// For a frame anchored in text: finds its anchor, stores it as the frame's anchor line and index
// and gives the frame the page of that line. False for a frame anchored to the page, or when the
// anchor is not found.
bool GetAnchorPage(CZelDoc* doc, TCFrame* frame);

// The presentation's hyperlink walker, as far as the rectangle of the hyperlink text it has
// collected (from the start position up to and including the end position).
class TCShowLinkWalker {
public:
    // The rectangle in page coordinates that the text covers; all zero when it cannot be found.
    // A link that goes on into another frame takes the rest of its first frame below its start.
    void GetLinkRect(TRect* out) const;

    CZelDoc* m_doc = nullptr;
    TCPosition m_start;
    TCPosition m_end;
};
