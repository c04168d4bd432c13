// Line editing services: splitting a line where its text breaks, moving leading nodes into the
// line before, removing empty lines, giving a frame its first paragraph and putting page or
// column breaks in. Each keeps the caret, the block anchor and the pending drop position on the
// same character while lines change, and marks the changed lines for relayout.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "model/modeltypes.h"

class CZelDoc;
class TCCaret;
class TCFrame;
class TCLine;
class TCPage;
class TCPosition;

// Internal errors: a caret or a block anchor left without any line.
constexpr int kCaretLostLineError = 1601;
constexpr int kAnchorLostLineError = 1602;

// What these services need of the view and of the overflow step. Installed by their owners; a
// missing hook is skipped.
struct TCLineEditHooks {
    // The view's pending drop position; null when no drop is pending.
    TCPosition* (*dropPosition)() = nullptr;
    // The view remembers a line with two counters; it is told before that line is deleted.
    void (*viewLineRemoved)(TCLine* line, TCLine* next, TCLine* prev) = nullptr;
    // The last note number of the running note pass (note areas pull lines only up to it).
    int (*notePassLastNote)() = nullptr;
    // The application's default cell alignment (low four bits of a paragraph's byte 0).
    int (*defaultCellAlignment)() = nullptr;
    // Keeps a new frame's rectangle on its page.
    void (*clampRectToPage)(CZelDoc* doc, TCPage* page, TRect& rect) = nullptr;
    // Deletes body pages first..last (1-based) and renumbers.
    int (*deletePageRange)(CZelDoc* doc, int first, int last, int flags) = nullptr;
};
TCLineEditHooks& LineEditHooks();

// Moves the nodes from index on to the front of target, or to a new line after it; answers the
// line that received them, null when index is not inside the line.
TCLine* SplitLine(TCLine* line, int index, TCLine* target, TCCaret* caret);
// Moves the first count nodes of line to the end of target; answers target, null on bad input.
TCLine* MoveLeadingNodesToLine(TCLine* line, int count, TCLine* target, TCCaret* caret);
// 1 when the line was empty and removed, 0 when it has nodes or cannot be removed.
int RemoveEmptyLine(TCLine* line, TCCaret* caret, bool pull);
// Removes the line when empty and the empty lines after it; whether any went.
bool RemoveEmptyLines(TCLine* line, TCCaret* caret, bool pull);
int EnsureFrameText(CZelDoc* doc, TCFrame* frame, bool pageBreak);
TCFrame* CreateTextBoxFrame(CZelDoc* doc, TCPage* page, const TRect& rect);
// 0 nothing done, 1 flag set on the paragraph end, 2 line break turned into a page-break
// paragraph end, 3 paragraph end appended.
int MarkPageBreakBeforeFrame(CZelDoc* doc, TCFrame* frame);
// Puts a column break at the end of the last body frame of the page's column group; 1 when the
// caret was put after it, 0 when there is no such group or frame.
int InsertColumnBreakInColumn(CZelDoc* doc, TCPage* page, int group);
int ClearBodyPageFrames(CZelDoc* doc);
void MarkTextBoxesForRedraw(CZelDoc* doc);
int DeletePageIfEmpty(CZelDoc* doc, int pageNumber);
