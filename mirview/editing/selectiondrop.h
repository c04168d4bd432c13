// Dropping a dragged text selection inside a document: the selection taken into a clip, the clip
// put in at the drop position, and the whole drop one undo step. The program-wide drop position
// lives here (the line edits keep it current through LineEditHooks().dropPosition).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

class TCFrame;
class TCLine;
class TCPage;
class TCPosition;
class TCUndoPasteClipRecord;
class TCZelOp;
struct TCClipData;
struct TRect;
namespace fw {
class DC;
}

// Where a drop lands: set from the drop caret when a drag is released (null line: none).
TCPosition& DropPosition();
// Takes the drop caret's place as the drop position; false when no drop caret is tracked.
bool TakeDropCaretPosition();

// A new clip of the caret's text block (kind 2, 3 for a column block) or of the first selected
// frame; null without a block or selected objects. The document is unchanged.
std::unique_ptr<TCClipData> CopySelectionToClip(TCZelOp& op);
// As the copy, and the selection then leaves the document with an undo record; the caret stands
// where the selection was. Null when nothing could be taken.
std::unique_ptr<TCClipData> CutSelectionToClip(TCZelOp& op);

// 1 when a drop at (dropLine, dropIndex) may proceed: 0 inside the dragged range (each line's
// own extent for a column block) or inside a frame anchored in it; with copy, exactly at either
// end of the range is allowed.
int IsDropOutsideRange(TCLine* anchorLine, TCLine* caretLine, int anchorIndex, int caretIndex, TCLine* dropLine,
    int dropIndex, bool copy, bool column = false);

// Puts a text clip in at the drop position, leaving it selected; 1 when something went in,
// 0 for an invalid drop position or a clip without lines. A copy records its insertion (8229).
int PasteClipData(TCZelOp& op, TCClipData& clip, int textFlag, int copy, TCUndoPasteClipRecord* record);

// Moves (or with Ctrl in keys copies) the text selection to the drop position. keys may get the
// copy bit forced (column blocks, selections spanning notes). With a record (undo replay) no
// group is opened and the record's keys are filled for the next replay.
void DropSelection(TCZelOp& op, fw::DC* dc, uint32_t& keys, int textFlag, TCUndoPasteClipRecord* record);
// In keys: the selection moves as it stands, in-line objects at its start included (a paste that
// places what it read), where a user's drag leaves those objects in place.
constexpr uint32_t kDropWholeSelection = 0x80000000u;

// A text box on the page from the rectangle (document units), ready for typing: bit 0 of
// autoResize / autoWidth sets the box's flags, zOrder -99999 puts it on top, topAlign other than
// 0xFF gives its first paragraph top alignment. Null when no frame could be made.
TCFrame* CreateFrameObject(TCZelOp& op, TCPage* page, const TRect& rect, uint8_t autoResize, uint8_t autoWidth,
    int32_t zOrder, uint8_t topAlign);

// Fills the drop position hook and the drop replay of undo at start-up.
void InstallSelectionDropServices();
