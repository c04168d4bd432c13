// Invalidation and line rectangles. The model never paints: after a reflow it tells the views of
// the document which rectangle of which page changed, through the document's UpdateAllViews with
// the rectangle (TRect*, twips relative to the page) as hint and the page as hint object. The
// views repaint those rectangles at their next paint. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/document.h"
#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;

// Flags of InvalidateLines.
constexpr int kInvalidateStopOnKey = 0x1;    // stop after the first line while a key waits
constexpr int kInvalidateToFrameEnd = 0x2;   // also the rest of the last frame below the lines
constexpr int kInvalidateRepaintNow = 0x4;   // repaint at once in the given view

// Invalidates the area of the lines first..last (along the text chain). Returns 1, 0 when a line
// without a rectangle ended the walk (the next full call catches up), -1 when first is not laid
// out.
int InvalidateLines(CZelDoc* doc, TCLine* first, TCLine* last, int flags, fw::Document::Listener* view);
// Invalidates first..last as one joined rectangle per frame. 1, or -1 when first is not laid out.
int InvalidateLineSpan(CZelDoc* doc, TCLine* first, TCLine* last, int spare, fw::Document::Listener* sender);
// Sends one rectangle of a page to every view but the sender.
void InvalidatePageRect(CZelDoc* doc, TCPage* page, const TRect& rect, fw::Document::Listener* sender = nullptr);

// The area a laid-out line may have painted, in page twips; 0 when the line has no rectangle.
int GetLineRectInPage(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out);
// The line across the frame's width with its spacing (paragraph border and shading).
int GetLineTextRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out);
// The band of the characters from..to (-1: the frame's edge), for highlight and caret.
int GetCharRangeRect(CZelDoc* doc, TCFrame* frame, TCLine* line, int from, int to, TRect& out);
// The line's text band from its top, ascent + descent + extra spacing high.
int GetParagraphLineRect(CZelDoc* doc, TCFrame* frame, TCLine* line, TRect& out);
// The x range of the line's text inside the frame (frame-relative); width is at least 1.
int GetLineTextBand(CZelDoc* doc, TCFrame* frame, TCLine* line, int32_t& start, int32_t& width, bool gridIndent);

// Set by a walk that met a line without a rectangle or stopped for a waiting key; the next
// full walk catches up on the moved lines after its range and clears it.
bool& RepaintIncompleteMark();

// What invalidation asks of subsystems built elsewhere. Unset hooks answer as noted. Waiting
// input and the table of a cell are asked through the layout's flow services.
struct TCInvalidateServices {
    // The last line a repaint from line towards end must cover (unset: end, or the last laid-out
    // line of line's own list when end is not laid out).
    std::function<TCLine*(CZelDoc* doc, TCFrame* frame, TCLine* line, TCLine* end)> lastRepaintLine;
    // The active view's zoom in percent (unset: 100).
    std::function<int()> activeViewZoom;
    // The view repaints that rectangle of that page now.
    std::function<void(fw::Document::Listener* view, TCPage* page, const TRect& rect)> repaintNow;
    // Width of a border line kind 6 to 9 (unset: the stored width).
    std::function<int32_t(int kind)> borderLineWidth;
    // Grid first-line indent exceptions (a numbered line, a quotation opening).
    std::function<bool(CZelDoc* doc, TCLine* line)> skipGridIndent;
};
TCInvalidateServices& InvalidateServices();

// The selection repaint of the operation object (TCZelOp::RepaintSelection forwards here).
struct TCSelectionRepaint {
    std::function<bool()> hasTextBlock;
    std::function<void()> paintTextSelection;
    std::function<bool()> hasSecondRange;
    std::function<void()> invertSecondRange;
    std::function<bool()> hasSelectedCells;
    std::function<void()> drawCellSelection;
    std::function<bool()> hasSelectedFrames;
    std::function<void()> drawFrameMarks;
};
void RepaintSelection(const TCSelectionRepaint& selection);
