// Overflow of text through chains of frames: moving the rest of a full frame into the next linked
// frame or onto a new page, inserting and mirroring pages, deleting body pages that became empty,
// pulling lines back into a frame that has room again, and marking lines for relayout.
//
// Free functions over the document model; user-interface thread only.
#pragma once

#include <cstdint>

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLine;
class TCLineList;
class TCPage;

// Moves the line and the rest of the frame into the next frame of the chain (a new page when the
// chain ends); a cell without a next piece grows instead. 1 when done, 0 when nothing could be.
int OverflowFrameText(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line);
// Moves the rest to the next page, the page's later columns in front of it.
int AppendOverflowPage(CZelDoc* doc, TCPage* page, TCFrame* frame, TCLine* line);
// The line and every later line of its list go to the head of the target's list, pending.
int MoveLinesToFrame(TCLine* line, TCFrame* target, int invalidate);
// Pulls lines of the source (the next frame of the chain) into the frame.
int PullLinesFromNextFrame(TCFrame* frame, TCFrame* source);
TCLine* NextLineToPull(TCFrame* frame, TCLine* line, TCFrame* source);
// 2 page break, 1 column break, 0 none.
int GetLineBreakKind(const TCLine* line);
// Marks the line and the rest of its list not laid out; splits at paragraph ends.
void ResetLinesFrom(CZelDoc* doc, TCFrame* frame, TCLine* line);
// Inserts a page after (or before) body page n; the new page's body text frame, or null.
TCFrame* InsertNewPage(CZelDoc* doc, int n, int before);
void MirrorFacingPageLayouts(CZelDoc* doc, int first);
void ShiftFrameList(TCFrameList* list, int32_t dx, int32_t dy);
TCFrame* EnsurePageFrames(CZelDoc* doc, TCPage* page);
// Deletes the empty pages from page n on; 1 when a page went.
int DeleteEmptyPagesAfter(CZelDoc* doc, int n);
int DeleteEmptyTrailingPages(CZelDoc* doc);
void DetachFramesFromPage(CZelDoc* doc, TCPage* page);
// Puts every line of lines, in order, at the head of target (also when target is empty).
void PrependLineList(TCLineList* target, TCLineList* lines);
