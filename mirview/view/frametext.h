// Frame text drawing: the lines of a text-bearing frame drawn one by one with their backgrounds,
// glyphs and decorations, then the paragraph borders; and the small routines frame drawing
// shares (a frame's page, frames anchored in text, separator rules of notes, headers and
// footers, trimming a rectangle to the body area). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
struct TCDrawContext;
class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;

// The free stretches of the line being drawn ({start, end}, page twips), around wrap regions.
// Every stretch is kept, however many wrap regions cut the band.
struct TCWrapSegmentTable {
    struct Segment {
        int32_t start = 0;
        int32_t end = 0;
    };
    std::vector<Segment> segments;
    int count = 0;
    void Clear()
    {
        segments.clear();
        count = 0;
    }
    void Add(int32_t start, int32_t end)
    {
        segments.push_back({start, end});
        count = int(segments.size());
    }
};
TCWrapSegmentTable& WrapSegments();

// What frame text drawing asks of the typesetter. Unset services leave stale lines as they are
// (they are then skipped) and give every line one segment over its text rectangle.
struct TCFrameTextServices {
    std::function<void(CZelDoc* doc, TCLine* line)> composeParagraph;
    std::function<void(CZelDoc* doc, TCLine* from, TCLine* stop)> reflowLines;
    std::function<void(CZelDoc* doc, TCLine* line)> reflowParagraph;
    // Fills the table for the line; the count (below 1: none).
    std::function<int(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line, const TRect& lineRect,
                      TCWrapSegmentTable& table)>
        fillWrapSegments;
    // Lines of a vertically aligned frame are shifted again after a line was removed.
    std::function<void(CZelDoc* doc, TCFrame* frame)> alignFrameTextVertically;
};
TCFrameTextServices& FrameTextServices();

// Where a page rectangle lies against the active view's visible client area (owner: the view's
// input side, the operation object's GetRectVisibility): 0 visible, 1 above, 2 below, 3 left,
// 4 right. Web-layout text drawing skips lines above the area and stops at the first line below
// or beside it. Unset, every line counts as visible.
struct TCViewAreaServices {
    std::function<int(CZelDoc* doc, TCPage* page, const TRect& rect)> getRectVisibility;
};
TCViewAreaServices& ViewAreaServices();

void DrawFrameText(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame);
// Composes what is stale in the frame's text; false when the frame has no laid-out first line,
// or a line needs composing and the frame has no page.
bool EnsureFrameLaidOut(CZelDoc* doc, TCFrame* frame);
// The page of a frame that lost its page pointer (cell text through its table, text-anchored
// frames through their anchor line); stored in the frame. Null when none is found.
TCPage* FindFramePage(CZelDoc* doc, TCFrame* frame);
// Draws a frame anchored in a text line while that line is drawn.
void DrawTextAnchoredFrame(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame);
// Saves the wrap segment table and the document's current field around a nested frame draw;
// saves nest, each restore takes back the latest.
void SaveWrapSegments(CZelDoc* doc);
void RestoreWrapSegments(CZelDoc* doc);
// The separator rule of a note area, of an endnote start in body text, or of a header or footer
// frame; x or y 0 takes the default position.
void DrawSeparatorRule(fw::DC* dc, TCDrawContext* ctx, TCFrame* frame, int x, int y);
// Shrinks a page rectangle so that it stays out of the page's note area, header and footer.
void TrimRectToBodyArea(TCFrame* frame, TRect* rect);

// Line geometry in page twips shared by the drawing passes.
// The line's band across the frame: baseline - ascent to baseline + descent + extra spacing.
bool GetLineBandInPage(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect* out);
// The band inside the frame's insets: paragraph borders, shading and bar tabs.
bool GetLineDecorationRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect* out);
// Extra spacing of the line (0 when the measurement has nothing for it).
int GetLineExtraSpacing(CZelDoc* doc, TCLine* line);
