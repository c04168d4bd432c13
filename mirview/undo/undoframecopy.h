// Undo records of frames taken out of the document the way a deletion takes them: copies made by
// dragging with the copy key (8295: undoing them deletes exactly the copies, redoing puts them back),
// frames a paste made (8531, the same way round) and a frame anchored in the text as a character, deleted with what its text refers to (8500).
// Both keep their frames in the deleted-frames record of the selection's deletion (8226). The
// replay routines are TCUndoManager members (undoframecopy.cpp). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editing/charnode.h"
#include "undo/undoframedelete.h"

namespace undo {
constexpr uint32_t kFramesCopied = 8295;
constexpr uint32_t kInTextFrameDeleted = 8500;
constexpr uint32_t kFramesPasted = 8531;
// The description of the copy key's drop (string 34437).
constexpr uint32_t kFrameCopyDescription = 8637;
} // namespace undo

class CZelDoc;
class TCFrame;
class TCZelOp;

// Every note reference node of a kind (footnote 1, endnote 4) in the text of a frame, the frames
// anchored there, its table's cells or its group's members.
void ForEachFrameNoteRef(CZelDoc* doc, TCFrame* frame, uint8_t kind, const std::function<void(TCCharNode&)>& fn);
// Adds delta to the numbers (from `from` on) of the references of a kind held in the frames of
// the document anchored in body text (and what those hold), the listed frames left out. The
// renumbering finds a framed reference's text by its number: a change of the texts' numbers
// goes to them first.
void ShiftFramedNoteRefs(CZelDoc* doc, uint8_t kind, int from, int delta, const std::vector<TCFrame*>& except);
// Before the texts of the references among the nodes leave (references no longer in the
// document, nor in frames it still holds): the references in the document's frames that name
// texts behind them move down as those texts will.
void ShiftFramedNoteRefsPastTaken(CZelDoc* doc, const TCCharNodeArray& taken);
// Before kept texts of a kind go back under the numbers they carry: the references in the
// document's frames that name texts from those numbers on move up as those texts will.
void ShiftFramedNoteRefsPastReturning(CZelDoc* doc, uint8_t kind, const TCLineList* texts);
// Numbers every reference of both kinds 1, 2, … in reading order (body text, with what the
// frames anchored on the way hold), leaving the texts alone.
void NumberNoteRefsInOrder(CZelDoc* doc);

// Pushes the frames a view operation has just made, and left selected, as one step (8531): undo
// takes exactly them out, redo puts them back. When no record can be made the history goes (older
// steps would replay over frames they do not know). False when nothing was pushed.
bool RecordNewFramesStep(TCZelOp& op);

// 8500: the frame, where its anchor node stood and the page it was on.
class TCUndoAnchoredFrameRecord : public TCUndoDeletedFramesRecord {
public:
    using TCUndoDeletedFramesRecord::TCUndoDeletedFramesRecord;

    TCPositionKey m_anchorKey;
    int32_t m_frameId = 0;
    int32_t m_pageNumber = 0;
};
