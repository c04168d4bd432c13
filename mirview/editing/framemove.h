// Moving and copying the selected frames (the end of a move drag, or a drop of dragged frames),
// moving single frames with everything that hangs on them, and new rectangles for frames with
// their content adapted. MoveFrameToPage and ResizeFrame are declared in editing/frameoffset.h.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QPoint>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCFrameList;
class TCLineList;
class TCPage;
class TCSelectionSet;
class TCZelOp;
namespace fw {
class DC;
}

// The program-wide record of a move drag: the press point and the outline (device units of the
// page the drag started on).
struct TCMoveDragRecord {
    QPoint press;
    TRect outline;
};
TCMoveDragRecord& MoveDragRecord();

// The drag-preview points of a drag between views: press point and outline in page units of the
// first selected frame's page, written by the view that starts the drag.
struct TCDragPreviewPoints {
    TPoint press;
    TRect outline;
};
TCDragPreviewPoints& DragPreviewPoints();

// Moves the selection by a device displacement onto dest.
void MoveSelectedFrames(TCZelOp& op, fw::DC* dc, TCPage* dest, TCSelectionSet* selection, int dx, int dy);
// Copies the selection by a device displacement onto dest; the selection then holds the copies,
// above every other frame in the order of their originals. A connector copied together with both
// its frames joins the copies.
void CopySelectedFrames(TCZelOp& op, TCPage* dest, int dx, int dy);
// The same with the displacement in page units (automation gives twips, which a round trip
// through device pixels would not keep exactly).
void MoveSelectedFramesBy(TCZelOp& op, TCPage* dest, TCSelectionSet* selection, int32_t dx, int32_t dy);
void CopySelectedFramesBy(TCZelOp& op, TCPage* dest, int32_t dx, int32_t dy);
// A group's members follow it by (dx, dy) page units.
void MoveGroupMembers(TCPage* page, TCFrame* group, int32_t dx, int32_t dy);
// A table frame and its cells moved by (dx, dy); false for other frames.
bool OffsetTableFrame(TCPage* page, TCFrame* table, int32_t dx, int32_t dy);
// Every frame of the list moved by (dx, dy) page units (mail merge places its copies so).
void OffsetFrames(CZelDoc* doc, TCPage* page, TCFrameList* list, int32_t dx, int32_t dy);
// Puts the frame's top-left corner at (left, top) on the page (the layout places frames so); 1
// when it moved.
int PositionFrameAt(CZelDoc* doc, TCPage* page, TCFrame* frame, int32_t left, int32_t top, bool redraw);
// A group's members scaled from its old rectangle to the new one. An old width or height of 0
// scales nothing on that axis.
void ScaleGroupMembers(CZelDoc* doc, TCPage* page, TCFrame* group, const TRect& rect);

// The note texts of a moved frame's note references while it changes page (texts keep the
// numbers they had until they are put back).
struct TCFrameNotes {
    std::unique_ptr<TCLineList> footnotes;
    std::unique_ptr<TCLineList> endnotes;
};
// Takes the texts of the frame's note references out of the note areas and the endnote run;
// false when the frame's text references no note.
bool TakeOutFrameNotes(CZelDoc* doc, TCFrame* frame, TCFrameNotes& notes);
// Puts them back where the frame's anchor now is, and numbers every note again in reference
// order (so both the old and the new page count right).
bool PutBackFrameNotes(CZelDoc* doc, TCFrame* frame, TCFrameNotes& notes);

// Fills the layout's frame placement and the view's flip entry at start-up.
void InstallFrameOperations();
